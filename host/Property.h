#pragma once
// Typed node and edge properties. A property belongs to the graph it was made for and holds
// one value per id of that graph's root; elements without a stored value read the default.

#include <string>
#include <vector>

#include "host/Elements.h"
#include "host/ValueStore.h"
#include "host/Vector.h"

namespace syb {

class Graph;

class PropertyInterface {
 public:
  PropertyInterface(Graph* graph, std::string name) : graph_(graph), name_(std::move(name)) {}
  PropertyInterface(const PropertyInterface&) = delete;
  PropertyInterface& operator=(const PropertyInterface&) = delete;
  virtual ~PropertyInterface() = default;

  Graph* getGraph() const { return graph_; }
  const std::string& getName() const { return name_; }
  void setName(const std::string& name) { name_ = name; }

  virtual std::string getTypename() const = 0;
  //! True when the node (edge) reads its property's default value (exact comparison).
  virtual bool nodeValueIsDefault(node n) const = 0;
  virtual bool edgeValueIsDefault(edge e) const = 0;
  //! Forgets the values of the node ids from `nodeBound` on and of the edge ids from
  //! `edgeBound` on: the graph calls it once no element of those ids is left.
  virtual void forgetValuesFrom(unsigned nodeBound, unsigned edgeBound) = 0;

 private:
  Graph* graph_;
  std::string name_;
};

template <typename T>
class AbstractProperty : public PropertyInterface {
 public:
  using ValueType = T;

  explicit AbstractProperty(Graph* graph, const std::string& name = "")
      : PropertyInterface(graph, name) {}

  const T& getNodeValue(node n) const { return nodeValues_.get(n.id); }
  const T& getEdgeValue(edge e) const { return edgeValues_.get(e.id); }
  void setNodeValue(node n, const T& value) { nodeValues_.set(n.id, value); }
  void setEdgeValue(edge e, const T& value) { edgeValues_.set(e.id, value); }
  void setAllNodeValue(const T& value) { nodeValues_.setAll(value); }
  void setAllEdgeValue(const T& value) { edgeValues_.setAll(value); }
  const T& getNodeDefaultValue() const { return nodeValues_.defaultValue(); }
  const T& getEdgeDefaultValue() const { return edgeValues_.defaultValue(); }

  void forgetValuesFrom(unsigned nodeBound, unsigned edgeBound) override {
    nodeValues_.forgetFrom(nodeBound);
    edgeValues_.forgetFrom(edgeBound);
  }
  bool nodeValueIsDefault(node n) const override { return nodeValues_.isDefault(n.id); }
  bool edgeValueIsDefault(edge e) const override { return edgeValues_.isDefault(e.id); }

 private:
  ValueStore<T> nodeValues_;
  ValueStore<T> edgeValues_;
};

class SizeProperty : public AbstractProperty<Size> {
 public:
  explicit SizeProperty(Graph* graph, const std::string& name = "") : AbstractProperty(graph, name) {}
  std::string getTypename() const override { return "size"; }
};

class StringProperty : public AbstractProperty<std::string> {
 public:
  explicit StringProperty(Graph* graph, const std::string& name = "") : AbstractProperty(graph, name) {}
  std::string getTypename() const override { return "string"; }
};

class BooleanProperty : public AbstractProperty<bool> {
 public:
  explicit BooleanProperty(Graph* graph, const std::string& name = "") : AbstractProperty(graph, name) {}
  std::string getTypename() const override { return "bool"; }
};

class IntegerProperty : public AbstractProperty<int> {
 public:
  explicit IntegerProperty(Graph* graph, const std::string& name = "") : AbstractProperty(graph, name) {}
  std::string getTypename() const override { return "int"; }
};

class DoubleProperty : public AbstractProperty<double> {
 public:
  explicit DoubleProperty(Graph* graph, const std::string& name = "") : AbstractProperty(graph, name) {}
  std::string getTypename() const override { return "double"; }
};

class CoordVectorProperty : public AbstractProperty<std::vector<Coord>> {
 public:
  explicit CoordVectorProperty(Graph* graph, const std::string& name = "") : AbstractProperty(graph, name) {}
  std::string getTypename() const override { return "vector<coord>"; }
};

class DoubleVectorProperty : public AbstractProperty<std::vector<double>> {
 public:
  explicit DoubleVectorProperty(Graph* graph, const std::string& name = "") : AbstractProperty(graph, name) {}
  std::string getTypename() const override { return "vector<double>"; }
};

class BooleanVectorProperty : public AbstractProperty<std::vector<bool>> {
 public:
  explicit BooleanVectorProperty(Graph* graph, const std::string& name = "") : AbstractProperty(graph, name) {}
  std::string getTypename() const override { return "vector<bool>"; }
};


//! Node positions. Also orders a node's edges by the angle of their directions.
class LayoutProperty : public AbstractProperty<Coord> {
 public:
  explicit LayoutProperty(Graph* graph, const std::string& name = "")
      : AbstractProperty(graph, name) {}
  std::string getTypename() const override { return "layout"; }

  //! Sorts g's incident edges of n by the angle (atan2) of the direction from n to the
  //! opposite end, increasing (counter-clockwise with the y axis up), ties kept in their
  //! previous order, and applies the order with `g->setEdgeOrder`.
  void computeEmbedding(node n, Graph* g) const;
  //! computeEmbedding(n, g) for every node of `nodes`, in turn. The orders are worked out
  //! on several threads and written on the calling one; the result is the same.
  void computeEmbedding(const std::vector<node>& nodes, Graph* g) const;
  //! computeEmbedding(n, g) for every node of g.
  void computeEmbedding(Graph* g) const;
  //! Whether computeEmbedding puts an edge from `centre` to `a` before one to `b`: the
  //! angle of the direction to a is smaller. False for equal angles (the edges then keep
  //! their previous order) and whenever a coordinate is NaN.
  static bool angleBefore(const Coord& centre, const Coord& a, const Coord& b);
};

}  // namespace syb
