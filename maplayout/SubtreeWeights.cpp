/*
 * Turns leaf weights into counts of new child nodes. Weights are first summed up the tree, then
 * the range of the leaf weights is taken, and each leaf of the tree gets children in proportion to
 * its place in that range. Labels are split on the way between leaves and inner nodes.
 */
#include "maplayout/SubtreeWeights.h"

#include <cmath>
#include <limits>

#include "maplayout/TreeWalk.h"

namespace landweave {

using syb::node;

void updateSize(syb::Graph* graph, node n, syb::DoubleProperty* w) {
  // Children come before their parent, so each sum reads finished values; leaf weights stay as
  // given.
  postOrder(graph, n, [&](node v, unsigned) {
    if (graph->outdeg(v) == 0) return;
    double sum = 0.0;
    for (node c : syb::range(graph->getOutNodes(v))) sum += w->getNodeValue(c);
    w->setNodeValue(v, sum);
  });
}

// The offset from min is divided by max, not by the range: with min 5, max 10 and discretisation
// 10, weight 10 gives trunc(5) + 1 = 6 and weight 5 gives 1.
int shareCount(double v, double min, double max, int discretisation) {
  if (!(max > 0)) return 1;
  const double k = std::trunc(((v - min) / max) * discretisation);
  // Not a number, or beyond what an int holds, counts as negative: no share at all.
  if (!(k >= 0) || k > static_cast<double>(std::numeric_limits<int>::max())) return 0;
  return static_cast<int>(k) + 1;
}

std::vector<node> addShareNodes(syb::Graph* tree, node root, syb::DoubleProperty* w,
                                int discretisation, const syb::StringProperty* labels,
                                syb::StringProperty* leafLabels,
                                syb::StringProperty* borderLabels) {
  updateSize(tree, root, w);

  double min = std::numeric_limits<double>::max();
  double max = -min;
  const syb::Graph* input = tree->getSuperGraph();
  for (node n : tree->nodes()) {
    if (input->outdeg(n) != 0) continue;
    min = std::min(min, w->getNodeValue(n));
    max = std::max(max, w->getNodeValue(n));
  }

  std::vector<node> shares;
  // The loop adds nodes to the tree, so it walks a copy; otherwise new shares could be taken for
  // leaves and get shares themselves.
  const std::vector<node> snapshot = tree->nodes();
  for (node n : snapshot) {
    if (tree->outdeg(n) != 0) {
      borderLabels->setNodeValue(n, labels->getNodeValue(n));
      continue;
    }
    leafLabels->setNodeValue(n, labels->getNodeValue(n));
    const int count = shareCount(w->getNodeValue(n), min, max, discretisation);
    for (int i = 0; i < count; ++i) {
      const node s = tree->addNode();
      tree->addEdge(n, s);
      shares.push_back(s);
    }
  }
  return shares;
}

}  // namespace landweave
