# Includes between modules that still close a cycle, each with its reason. The check leaves them out of the
# cycle search and refuses an entry that the code no longer has: remove an entry with the include.
set(VANTOR_KNOWN_INCLUDE_EDGES)
