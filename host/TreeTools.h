#pragma once
// Rooted spanning trees of graphs.

namespace syb {

class Graph;
class PluginProgress;

//! A new subgraph of g named "spanning tree" that holds a spanning tree of g's largest
//! connected component (directions ignored; among equally large components, the one
//! holding the first node of g's node order), rooted at a centre of that tree: a node whose
//! greatest hop distance to the tree's other nodes is the smallest. The centre is the middle
//! of a longest path of the tree (found by two breadth-first passes); when that path has an
//! even number of nodes, the middle one nearer the end found by the second pass is taken.
//! Every tree edge points away from the root: an edge pointing the other way is reversed
//! in the root graph (so in every graph holding it).
//!
//! The tree is the breadth-first tree grown from the component's first node, visiting
//! each node's edges in g's cyclic order. The subgraph lists its nodes and edges in g's
//! order. A g that already is a rooted tree gets a clone of itself, root unchanged; an empty
//! g gets an empty subgraph. `progress` is not used.
Graph* computeTree(Graph* g, PluginProgress* progress = nullptr);

}  // namespace syb
