#pragma once
// Delaunay triangulation of plane sites through the Triangle library. This is the only
// place that calls Triangle; its header stays inside Delaunay.cpp.

#include <array>
#include <cstddef>
#include <vector>

#include "host/Vector.h"

struct triangulateio;

namespace syb {

//! The most sites one Triangle call can take. Triangle allocates the first block of its
//! triangle pool, 2n - 2 triangles of 48 bytes on a 64-bit machine with the switches used
//! here, with a size held in 32 bits: above about 44.7 million sites the size wraps to a
//! small block and Triangle writes beyond it. The limit keeps a margin below that.
inline constexpr std::size_t kMostTriangleSites = 44'000'000;

//! Throws std::length_error, naming both counts, when `sites` is more than one Triangle call
//! can take (kMostTriangleSites).
void requireOneTriangleCall(std::size_t sites);

//! Appends the Delaunay triangles of `sites` (x and y; z is ignored) to `triangles`, each as
//! the indices of its three sites in Triangle's corner order, triangles in Triangle's order.
//! Earlier contents of `triangles` stay. With fewer than three sites, or when all sites share
//! one position, Triangle is not called and nothing is appended. Of sites at exactly the same
//! position Triangle keeps one; the others are corners of no triangle. More sites than
//! kMostTriangleSites throw std::length_error before Triangle is called.
//! With `neighbours`, appends there too, for each triangle appended, the triangle across
//! the side opposite each corner, as its index among the triangles of this call (-1 on the
//! hull).
void runTriangle(const std::vector<Coord>& sites, std::vector<std::array<unsigned, 3>>& triangles,
                 std::vector<std::array<int, 3>>* neighbours = nullptr);

//! Appends `count` triples read from the flat array `list` of 3 * `count` indices.
void copyToTriangleList(const int* list, int count,
                        std::vector<std::array<unsigned, 3>>& triangles);

//! Releases with `free` every array field of `record` that is not null (and nulls it), in
//! the order of Triangle's record: pointlist, pointattributelist, pointmarkerlist,
//! trianglelist, triangleattributelist, trianglearealist, neighborlist, segmentlist,
//! segmentmarkerlist, holelist, regionlist, edgelist, edgemarkerlist, normlist.
void cleanupTriangle(triangulateio& record);

}  // namespace syb
