/*
 * Builds primitive meshes and hands out one stored mesh for equal content. A request is built in
 * full, hashed over its vertex data and index count, and compared with the meshes already kept
 * under that hash; it is added to the store only when none matches. The hash merely narrows the
 * search and mesh_content_equal decides, so a collision costs time but never merges different
 * meshes. The cache holds strong handles, so kept meshes stay alive as long as it does.
 */
#include "client/rifle/mesh_cache.h"

#include <cstring>
#include <span>

#include "base/fatal/fatal.h"

namespace rifle {

namespace {

constexpr std::uint32_t ICOSPHERE_SUBDIVISIONS = 5;
constexpr std::uint32_t CYLINDER_SIDES = 32, CYLINDER_SEGMENTS = 1;
constexpr std::uint32_t CAPSULE_LONGITUDES = 32, CAPSULE_LATITUDES = 16;
constexpr std::uint32_t TORUS_MINOR_SEGMENTS = 24, TORUS_MAJOR_SEGMENTS = 32;

// SipHash-1-3 with a zero key over bytes fed in pieces.
class SipHash13 {
 public:
  void feed(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) {
      // Bytes gather low end first until eight make a word, so the result depends on the byte
      // sequence and not on how it was split: feeding 3 bytes and then 5 equals feeding 8 at once.
      tail_ |= static_cast<std::uint64_t>(b) << (8 * (length_ % 8));
      ++length_;
      if (length_ % 8 == 0) {
        compress(tail_);
        tail_ = 0;
      }
    }
  }
  void feed_u64(std::uint64_t v) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
    feed(bytes);
  }
  std::uint64_t finish() {
    // At most seven bytes can be waiting in the tail, which leaves the top byte free for the low
    // eight bits of the length. This changes the state, so a hasher gives its result once.
    compress(tail_ | (length_ & 0xFF) << 56);
    v2_ ^= 0xFF;
    for (int i = 0; i < 3; ++i) round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  // `b` must lie between 1 and 63, because a shift by 64 is undefined.
  static std::uint64_t rotl(std::uint64_t x, int b) { return x << b | x >> (64 - b); }
  void round() {
    v0_ += v1_;
    v1_ = rotl(v1_, 13) ^ v0_;
    v0_ = rotl(v0_, 32);
    v2_ += v3_;
    v3_ = rotl(v3_, 16) ^ v2_;
    v0_ += v3_;
    v3_ = rotl(v3_, 21) ^ v0_;
    v2_ += v1_;
    v1_ = rotl(v1_, 17) ^ v2_;
    v2_ = rotl(v2_, 32);
  }
  void compress(std::uint64_t m) {
    v3_ ^= m;
    round();
    v0_ ^= m;
  }
  std::uint64_t v0_ = 0x736f6d6570736575ULL, v1_ = 0x646f72616e646f6dULL;
  std::uint64_t v2_ = 0x6c7967656e657261ULL, v3_ = 0x7465646279746573ULL;
  std::uint64_t tail_ = 0, length_ = 0;
};

template <class T>
std::span<const std::uint8_t> bytes_of(const std::vector<T>& list) {
  // A view into the vector's own memory, valid only until the vector is changed or destroyed.
  return {reinterpret_cast<const std::uint8_t*>(list.data()), list.size() * sizeof(T)};
}

// The vertex attributes in ascending id order: position 0, normal 1, first and second texture
// coordinates 2 and 3, tangent 4, colour 5, joints 6, weights 7.
template <class F>
void each_attribute(const render::Mesh& m, F&& f) {
  f(0, bytes_of(m.positions));
  f(1, bytes_of(m.normals));
  f(2, bytes_of(m.uv0));
  f(3, bytes_of(m.uv1));
  f(4, bytes_of(m.tangents));
  f(5, bytes_of(m.colors));
  f(6, bytes_of(m.joints));
  f(7, bytes_of(m.weights));
}

bool same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // Bytes are compared, not numbers, so 0.0 and -0.0 count as different. The empty check keeps
  // memcmp away from the null pointer an empty vector may give.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

render::StrongHandle<render::Mesh> cached(ViewMeshCache& cache, std::optional<render::Mesh> mesh) {
  if (!mesh) fatal::end("view model primitive mesh");
  return cache_mesh(cache, std::move(*mesh));
}

}  // namespace

// Only the store's address is kept, so the store must outlive the cache.
ViewMeshCache mesh_cache(render::Store<render::Mesh>& meshes) { return ViewMeshCache{&meshes, {}}; }

std::uint64_t mesh_content_hash(const render::Mesh& mesh) {
  SipHash13 h;
  each_attribute(mesh, [&](std::uint64_t id, std::span<const std::uint8_t> data) {
    if (data.empty()) return;  // an absent attribute
    // The id and length go in ahead of the data, so the same bytes held as normals instead of
    // positions, or divided differently between two attributes, feed a different sequence.
    h.feed_u64(id);
    h.feed_u64(data.size());
    h.feed(data);
  });
  if (mesh.indices.empty()) {
    h.feed_u64(0);
  } else {
    h.feed_u64(1);
    h.feed_u64(mesh.indices.size());
  }
  return h.finish();
}

// Also compares topology, index values, cluster and level-of-detail settings, none of which enter
// the hash. Two meshes with the same vertices but other triangles share a key and are told apart
// here.
bool mesh_content_equal(const render::Mesh& a, const render::Mesh& b) {
  if (a.indices != b.indices || a.topology != b.topology) return false;
  if (a.cluster_cell != b.cluster_cell || a.lod_distances != b.lod_distances || a.triangle_levels != b.triangle_levels ||
      a.joint_levels != b.joint_levels || a.made_clusters != b.made_clusters)
    return false;
  // One slot per id passed by each_attribute; a ninth attribute would need a larger array.
  std::array<std::span<const std::uint8_t>, 8> left;
  each_attribute(a, [&](std::size_t id, std::span<const std::uint8_t> data) { left[id] = data; });
  bool equal = true;
  each_attribute(b, [&](std::size_t id, std::span<const std::uint8_t> data) { equal = equal && same_bytes(left[id], data); });
  return equal;
}

render::StrongHandle<render::Mesh> cache_mesh(ViewMeshCache& cache, render::Mesh mesh) {
  // Hash before the mesh is moved into the store below, which may leave it empty.
  const std::uint64_t key = mesh_content_hash(mesh);
  // Creates an empty list for a new key, so the first mesh of a hash skips the loop and is added.
  std::vector<render::StrongHandle<render::Mesh>>& list = cache.by_hash[key];
  for (const render::StrongHandle<render::Mesh>& stored : list) {
    const render::Mesh* kept = cache.meshes->get(stored);
    if (kept && mesh_content_equal(*kept, mesh)) return stored;
  }
  render::StrongHandle<render::Mesh> added = cache.meshes->add_strong(std::move(mesh));
  list.push_back(added);
  return added;
}

render::StrongHandle<render::Mesh> cached_icosphere(ViewMeshCache& cache, float radius) {
  return cached(cache, render::icosphere(radius, ICOSPHERE_SUBDIVISIONS));
}

render::StrongHandle<render::Mesh> cached_cylinder(ViewMeshCache& cache, float radius, float half_height) {
  // render::cylinder takes the full height, so a half height of 0.1 is passed as 0.2; the capsule
  // below passes its half length as it is.
  return cached(cache, render::cylinder(radius, 2.0f * half_height, CYLINDER_SIDES, CYLINDER_SEGMENTS));
}

render::StrongHandle<render::Mesh> cached_capsule(ViewMeshCache& cache, float radius, float half_length) {
  return cached(cache, render::capsule(radius, half_length, CAPSULE_LONGITUDES, CAPSULE_LATITUDES));
}

render::StrongHandle<render::Mesh> cached_torus(ViewMeshCache& cache, float minor_radius, float major_radius) {
  return cached(cache, render::torus(minor_radius, major_radius, TORUS_MINOR_SEGMENTS, TORUS_MAJOR_SEGMENTS));
}

}  // namespace rifle
