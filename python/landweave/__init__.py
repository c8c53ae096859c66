"""Draw a tree as a map: every leaf a region sized by its weight, every inner node the union
of its children's regions.

    import landweave
    m = landweave.layout({"name": "root", "children": [{"name": "a", "size": 3},
                                                       {"name": "b", "size": 1}]})
    m["0"].polygon          # the region of the first child, an (n, 2) NumPy array
    m.to_svg()              # the map as SVG text

`layout` takes a nested dict, a sequence of (id, parent[, name[, weight]]) tuples or of dicts,
a pandas DataFrame, a networkx DiGraph, or the path of a tree file or folder. Bad trees raise
ValueError with the messages of the `landweave` command.
"""

from __future__ import annotations

import json
import math
import os
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Callable, Iterator, Optional, Sequence

from . import _landweave

__all__ = ["layout", "Map", "Node"]


@dataclass
class Node:
    """One tree node's region. Coordinates are map units with y pointing up."""

    id: str
    ids: list  # the ids of the input nodes it stands for: more than its own for a folded chain
    name: str
    parent: Optional[str]
    depth: int
    leaf: bool
    weight: float
    area: float
    polygon: Any  # (n, 2) float array, clockwise, first point not repeated
    inner_border: Any  # (n, 2) float array: the border ring just inside an inner region
    label_paths: list = field(default_factory=list)  # (n, 2) arrays along which the label runs
    label_sizes: list = field(default_factory=list)  # half-height of the label per path point
    centroid: Optional[tuple] = None


class Map:
    """A laid-out tree: its nodes, parents before children, and the command's writers."""

    def __init__(self, laid_out: Any):
        self._laid_out = laid_out
        self.nodes: list[Node] = [Node(**fields) for fields in laid_out.nodes()]
        self._by_id = {n.id: n for n in self.nodes}

    @property
    def root(self) -> Node:
        return self.nodes[0]

    @property
    def seconds(self) -> float:
        """How long the layout itself took."""
        return self._laid_out.seconds

    def __len__(self) -> int:
        return len(self.nodes)

    def __iter__(self) -> Iterator[Node]:
        return iter(self.nodes)

    def __getitem__(self, node_id: Any) -> Node:
        return self._by_id[_text(node_id)]

    def __contains__(self, node_id: Any) -> bool:
        return _text(node_id) in self._by_id

    def to_geojson(self) -> str:
        """The map as an RFC 7946 FeatureCollection, as the command writes it."""
        return self._laid_out.geojson()

    def to_svg(self) -> str:
        """The map as an SVG picture, as the command draws it."""
        return self._laid_out.svg()

    def to_png(self, path: str | os.PathLike, width: int = 1600) -> None:
        """Renders the map to a PNG file, written whole or not at all."""
        self._laid_out.png(os.fspath(path), int(width))

    def to_geopandas(self):
        """The regions and label paths as a GeoDataFrame (needs geopandas)."""
        try:
            import geopandas
        except ImportError as error:  # pragma: no cover - depends on the machine
            raise ImportError("Map.to_geopandas needs the geopandas package") from error
        return geopandas.GeoDataFrame.from_features(json.loads(self.to_geojson())["features"])


def layout(
    tree: Any,
    *,
    weight: Optional[str] = None,
    discretisation: int = 100,
    exact_areas: bool = False,
    keep_chains: bool = False,
    band_levels: Optional[int] = None,
    threads: Optional[int] = None,
    progress: Optional[Callable[[str], None]] = None,
    id: str = "id",
    parent: str = "parent",
    name: str = "name",
) -> Map:
    """Lays out `tree` as a map.

    tree: a nested dict ({"name": ..., "children": [...]}, weights under "size" or "value"),
      a sequence of (id, parent[, name[, weight]]) tuples or of dicts with those keys, a pandas
      DataFrame with id and parent columns, a networkx DiGraph with edges from parent to
      child, or the path of a tree file or folder as the command reads it. A parent of None,
      NaN or "" marks the root.
    weight: the weight field, column or node attribute (default "size", then "value"); for
      tuples the fourth item is the weight.
    discretisation: how finely leaf weights become shares of the map (at least 1).
    exact_areas: deform the map so that leaf areas follow their weights exactly.
    keep_chains: keep chains of single-child nodes as given; by default each chain is folded
      into one node named by its names joined with " / ", as the command does.
    band_levels: only inner nodes at a depth below this get a border band (default: all).
    threads: how many threads the layout may use (default: every hardware thread).
    progress: called with each phase's title as the phase starts.
    id, parent, name: the DataFrame columns or record keys of those fields.

    The layout runs without holding the GIL; layouts in one process run one at a time.
    """
    if isinstance(discretisation, bool) or not isinstance(discretisation, int) or discretisation < 1:
        raise ValueError(f"discretisation must be a whole number of at least 1, not {discretisation!r}")
    if threads is not None and (isinstance(threads, bool) or not isinstance(threads, int) or threads < 1):
        raise ValueError(f"threads must be a whole number of at least 1, not {threads!r}")
    if band_levels is not None and (isinstance(band_levels, bool) or not isinstance(band_levels, int)
                                    or band_levels < 0):
        raise ValueError(f"band_levels must be a whole number of at least 0, not {band_levels!r}")
    if progress is not None and not callable(progress):
        raise TypeError("progress must be callable")

    settings = _landweave.Settings()
    settings.plugin_folder = _plugin_folder()
    settings.discretisation = discretisation
    settings.exact_areas = bool(exact_areas)
    settings.keep_chains = bool(keep_chains)
    settings.band_levels = -1 if band_levels is None else band_levels
    settings.threads = threads or 0
    if progress is not None:
        settings.progress = progress
    weight_field = weight or ""

    if isinstance(tree, (str, os.PathLike)):
        return Map(_landweave.layout_path(os.fspath(tree), weight_field, settings))
    if isinstance(tree, dict):
        return Map(_landweave.layout_json(_json_text(tree), "<dict>", weight_field, settings))
    if _is_dataframe(tree):
        rows = _dataframe_rows(tree, id, parent, name, weight)
        return Map(_landweave.layout_records(rows, "<DataFrame>", settings))
    if _is_networkx(tree):
        rows = _networkx_rows(tree, name, weight)
        return Map(_landweave.layout_records(rows, "<DiGraph>", settings))
    if isinstance(tree, Sequence) or hasattr(tree, "__iter__"):
        items = list(tree)
        if items and all(isinstance(item, dict) for item in items):
            rows = [_dict_row(item, id, parent, name, weight) for item in items]
        else:
            rows = [_tuple_row(item, index) for index, item in enumerate(items)]
        return Map(_landweave.layout_records(rows, "<records>", settings))
    raise TypeError(f"cannot lay out a {type(tree).__name__}: give a dict, records, a DataFrame, "
                    "a networkx DiGraph or a path")


def _plugin_folder() -> str:
    configured = os.environ.get("LANDWEAVE_PLUGIN_PATH")
    if configured:
        return configured
    return str(Path(__file__).resolve().parent / "plugins")


def _json_text(value: Any) -> str:
    def plain(item: Any) -> Any:
        # NumPy scalars and other number-like values from data frames.
        if hasattr(item, "item"):
            return item.item()
        raise TypeError(f"cannot write {type(item).__name__} into the tree")

    return json.dumps(value, default=plain, allow_nan=True)


def _missing(value: Any) -> bool:
    return value is None or (isinstance(value, float) and math.isnan(value)) or value == ""


def _text(value: Any) -> str:
    """Ids as the command reads them from text: 3 and 3.0 both read "3"."""
    if hasattr(value, "item"):
        value = value.item()
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value)


def _number(value: Any) -> Optional[float]:
    if value is None:
        return None
    if hasattr(value, "item"):
        value = value.item()
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise ValueError(f"weight {value!r} is not a number")
    return float(value)


def _row(node_id: Any, parent: Any, name: Any, weight: Any) -> tuple:
    return (
        _text(node_id),
        None if _missing(parent) else _text(parent),
        None if name is None or (isinstance(name, float) and math.isnan(name)) else str(name),
        _number(weight),
    )


def _tuple_row(item: Any, index: int) -> tuple:
    if isinstance(item, (str, bytes)) or not hasattr(item, "__len__") or not 2 <= len(item) <= 4:
        raise ValueError(f"record {index + 1}: expected (id, parent[, name[, weight]]), got {item!r}")
    fields = list(item) + [None] * (4 - len(item))
    return _row(*fields)


def _weight_of(mapping: Any, weight: Optional[str]) -> Any:
    for key in ([weight] if weight else ["size", "value"]):
        if key in mapping:
            value = mapping[key]
            if not (isinstance(value, float) and math.isnan(value)):
                return value
    return None


def _dict_row(item: dict, id_key: str, parent_key: str, name_key: str, weight: Optional[str]) -> tuple:
    if id_key not in item:
        raise ValueError(f"record {item!r} has no {id_key!r}")
    return _row(item[id_key], item.get(parent_key), item.get(name_key), _weight_of(item, weight))


def _is_dataframe(value: Any) -> bool:
    return type(value).__name__ == "DataFrame" and hasattr(value, "columns")


def _dataframe_rows(frame: Any, id_col: str, parent_col: str, name_col: str,
                    weight: Optional[str]) -> list:
    for column in (id_col, parent_col):
        if column not in frame.columns:
            raise ValueError(f"the DataFrame has no column {column!r}")
    if weight and weight not in frame.columns:
        raise ValueError(f"the DataFrame has no weight column {weight!r}")
    weight_col = weight or next((c for c in ("size", "value") if c in frame.columns), None)
    ids = frame[id_col].tolist()
    parents = frame[parent_col].tolist()
    names = frame[name_col].tolist() if name_col in frame.columns else [None] * len(ids)
    weights = frame[weight_col].tolist() if weight_col else [None] * len(ids)
    weights = [None if isinstance(w, float) and math.isnan(w) else w for w in weights]
    return [_row(*fields) for fields in zip(ids, parents, names, weights)]


def _is_networkx(value: Any) -> bool:
    return hasattr(value, "predecessors") and hasattr(value, "nodes") and hasattr(value, "is_directed")


def _networkx_rows(graph: Any, name_key: str, weight: Optional[str]) -> list:
    if not graph.is_directed():
        raise ValueError("the networkx graph must be directed, with edges from parent to child")
    rows = []
    for node, attributes in graph.nodes(data=True):
        parents = list(graph.predecessors(node))
        if len(parents) > 1:
            raise ValueError(f"node {_text(node)!r} has {len(parents)} parents")
        name = attributes.get(name_key, attributes.get("label"))
        rows.append(_row(node, parents[0] if parents else None, name, _weight_of(attributes, weight)))
    return rows
