#pragma once

#include "host/Graph.h"

namespace landweave {

//! One pass over the graph's nodes in order: a node of degree below 2 is deleted from every
//! graph (with a "del node deg < 2" line on standard error); a node standing within
//! FLOAT_ERROR of a node visited before is fused into it: the earlier node gains an edge to
//! each of its neighbours it was not joined to, and the later node leaves this graph only.
void gridClean(syb::Graph* graph);

}  // namespace landweave
