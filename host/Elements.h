#pragma once
// Graph elements: small value types around an id. Ids are given out by the root graph in
// increasing order and never reused within one root graph.

#include <climits>
#include <functional>
#include <ostream>

namespace syb {

struct node {
  unsigned id = UINT_MAX;

  constexpr node() = default;
  constexpr explicit node(unsigned i) : id(i) {}
  constexpr bool isValid() const { return id != UINT_MAX; }
  constexpr bool operator==(const node& o) const { return id == o.id; }
  constexpr bool operator!=(const node& o) const { return id != o.id; }
  constexpr bool operator<(const node& o) const { return id < o.id; }
};

struct edge {
  unsigned id = UINT_MAX;

  constexpr edge() = default;
  constexpr explicit edge(unsigned i) : id(i) {}
  constexpr bool isValid() const { return id != UINT_MAX; }
  constexpr bool operator==(const edge& o) const { return id == o.id; }
  constexpr bool operator!=(const edge& o) const { return id != o.id; }
  constexpr bool operator<(const edge& o) const { return id < o.id; }
};

inline std::ostream& operator<<(std::ostream& os, node n) { return os << "n" << n.id; }
inline std::ostream& operator<<(std::ostream& os, edge e) { return os << "e" << e.id; }

}  // namespace syb

template <>
struct std::hash<syb::node> {
  std::size_t operator()(syb::node n) const noexcept { return n.id; }
};
template <>
struct std::hash<syb::edge> {
  std::size_t operator()(syb::edge e) const noexcept { return e.id; }
};
