# Layers, bottom up. A module lives in src/<layer>/<module>/ and may link and include modules of its own
# layer and of the layers listed for it (links: vantor_check_layers in vantor.cmake; includes:
# module_includes.cmake).
set(VANTOR_LAYERS base proto game net bots server engine client app)
set(VANTOR_LAYER_USES_base   "")
set(VANTOR_LAYER_USES_proto  base)
set(VANTOR_LAYER_USES_game   base proto)
set(VANTOR_LAYER_USES_net    base proto game)
set(VANTOR_LAYER_USES_bots   base proto game)
set(VANTOR_LAYER_USES_server base proto game net bots)
set(VANTOR_LAYER_USES_engine base)
set(VANTOR_LAYER_USES_client base proto game net bots engine)
set(VANTOR_LAYER_USES_app    base proto game net bots server engine client)
