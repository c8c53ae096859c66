// The "Weighted Depth" measure: on a rooted tree, the value of a node is the greatest sum of
// edge weights along a downward path from it to a leaf (0 at a leaf).
//
// Edge weights come from the DoubleProperty named by the data-set key "metric" (the name
// as a std::string or a C string, or the property itself as a DoubleProperty*); without that key,
// from the graph's DoubleProperty "dist" when one is visible; otherwise every edge weighs 1. A
// "metric" that names no DoubleProperty fails the check. The node values of the result
// DoubleProperty are written for every node of the graph.

#include <string>
#include <vector>

#include "host/Algorithm.h"
#include "host/DataSet.h"
#include "host/Graph.h"
#include "host/PluginLister.h"
#include "host/Property.h"
#include "host/TreeTest.h"

namespace syb {

namespace {

class WeightedDepth final : public PropertyAlgorithm {
 public:
  explicit WeightedDepth(const PluginContext* context) : PropertyAlgorithm(context) {}

  std::string name() const override { return "Weighted Depth"; }
  std::string group() const override { return "Measure"; }
  std::string author() const override { return "Landweave"; }
  std::string date() const override { return "2024"; }
  std::string info() const override {
    return "The greatest weighted length of a downward path from each node of a rooted tree.";
  }
  std::string release() const override { return "1.0"; }
  std::string sybraRelease() const override { return "1.0"; }
  std::string category() const override { return "Measure"; }

  bool check(std::string& errorMessage) override {
    if (!dynamic_cast<DoubleProperty*>(result)) {
      errorMessage = "the result of Weighted Depth must be a double property";
      return false;
    }
    if (!graph || !TreeTest::isTree(graph)) {
      errorMessage = "the graph is not a rooted tree";
      return false;
    }
    return findWeights(errorMessage);
  }

  bool run() override {
    auto* depth = dynamic_cast<DoubleProperty*>(result);
    std::string ignored;
    if (!depth || !graph || !findWeights(ignored)) return false;
    const node root = graph->getSource();
    if (!root.isValid()) return false;

    // Breadth-first order from the root; walked backwards, every child comes before its
    // parent.
    std::vector<node> order{root};
    order.reserve(graph->numberOfNodes());
    for (std::size_t head = 0; head < order.size(); ++head) {
      const node n = order[head];
      for (edge e : graph->inOutEdges(n))
        if (graph->source(e) == n) order.push_back(graph->target(e));
    }
    std::vector<double> value(graph->nodeIdBound(), 0.0);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      const node n = *it;
      bool first = true;
      double best = 0.0;
      for (edge e : graph->inOutEdges(n)) {
        if (graph->source(e) != n) continue;
        const double length = weight(e) + value[graph->target(e).id];
        if (first || length > best) best = length;
        first = false;
      }
      value[n.id] = best;
    }
    for (node n : graph->nodes()) depth->setNodeValue(n, value[n.id]);
    return true;
  }

 private:
  //! Sets `weights_` from the parameters or the graph; false (with a message) when the
  //! "metric" parameter names no double property.
  bool findWeights(std::string& errorMessage) {
    weights_ = nullptr;
    if (dataSet && dataSet->exists("metric")) {
      DoubleProperty* given = nullptr;
      std::string name;
      const char* literal = nullptr;
      if (dataSet->get("metric", given) && given) {
        weights_ = given;
      } else if (dataSet->get("metric", name) || (dataSet->get("metric", literal) && literal)) {
        weights_ = dynamic_cast<DoubleProperty*>(graph->getProperty(literal ? literal : name));
      }
      if (!weights_) {
        errorMessage = "the metric of Weighted Depth is not a double property";
        return false;
      }
      return true;
    }
    if (graph->existProperty("dist"))
      weights_ = dynamic_cast<DoubleProperty*>(graph->getProperty("dist"));
    return true;
  }

  double weight(edge e) const { return weights_ ? weights_->getEdgeValue(e) : 1.0; }

  DoubleProperty* weights_ = nullptr;
};

class WeightedDepthFactory final : public FactoryInterface {
 public:
  WeightedDepthFactory() { PluginLister::registerPlugin(this); }
  Algorithm* createPluginObject(PluginContext* context) override {
    return new WeightedDepth(context);
  }
};

WeightedDepthFactory registration;

}  // namespace

}  // namespace syb
