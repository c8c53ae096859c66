#pragma once
// The triangular lattice the curve's points lie on, recovered from the points themselves.
// Positions in single precision drift from the lattice as coordinates grow (a few ten-
// thousandths at the scale of the largest curves), so two computations of one lattice point
// can differ by more than the positional tolerance; integer lattice coordinates do not.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/Vector.h"

namespace landweave {

//! Integer coordinates of a lattice point in the frame of two lattice steps.
struct LatticePoint {
  std::int32_t i = 0, j = 0;

  LatticePoint operator+(const LatticePoint& o) const { return {i + o.i, j + o.j}; }
  bool operator==(const LatticePoint& o) const { return i == o.i && j == o.j; }
  std::uint64_t key() const {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(i)) << 32 |
           static_cast<std::uint32_t>(j);
  }
};

class CurveLattice {
 public:
  //! The lattice of `curve`, in the frame with its origin at curve point `originIndex` and
  //! axes `steps[0]` and `steps[1]`. The frame is fitted by least squares to every curve
  //! point, so it is far more precise than the steps read off two neighbouring points.
  //! Empty when the curve is no walk on that lattice: some two consecutive points are not
  //! one of the six steps apart (within a tenth of a step), or the steps are degenerate.
  static std::optional<CurveLattice> fit(const std::vector<syb::Vec2f>& curve,
                                         std::size_t originIndex,
                                         const std::array<syb::Vec2f, 6>& steps);

  //! The lattice point p lies on, when p is within a hundredth of a step of one.
  std::optional<LatticePoint> pointAt(const syb::Vec2f& p) const;

  //! The lattice offset of `steps[k]`.
  const LatticePoint& offset(std::size_t k) const { return offsets_[k]; }

 private:
  syb::Vec2d origin_, axisI_, axisJ_;
  std::array<LatticePoint, 6> offsets_;
  double reach_ = 0;  //!< the largest distance from a lattice point pointAt accepts
};

//! A set of lattice points: open addressing over packed coordinates.
class LatticePointSet {
 public:
  //! Adds p; false when it was there already.
  bool insert(const LatticePoint& p);
  bool contains(const LatticePoint& p) const;
  void reserve(std::size_t points);

 private:
  //! The packed key of (-1, -1), which marks empty slots; that point is kept in a flag.
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  std::size_t slotOf(std::uint64_t key) const;
  void grow();

  std::vector<std::uint64_t> slots_;
  std::size_t size_ = 0;
  bool holdsEmptyKey_ = false;
};

}  // namespace landweave
