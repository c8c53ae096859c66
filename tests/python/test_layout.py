"""The Python module against the command: the same tree in every input form gives the command's
map, the returned polygons keep the map's invariants, and bad trees raise the command's
messages."""

import csv
import json
import os
import subprocess
import sys
import threading
import time
from pathlib import Path

import networkx
import numpy
import pandas
import pytest
import shapely.geometry
import shapely.validation

import landweave

SOURCE_DIR = Path(os.environ["LANDWEAVE_SOURCE_DIR"])
COMMAND = os.environ["LANDWEAVE_COMMAND"]

# A small tree with inner nodes at two depths, a leaf without weight and names with spaces.
RECORDS = [
    ("r", None, "all", None),
    ("a", "r", "alpha", None),
    ("b", "r", "beta", 5.0),
    ("a1", "a", "alpha one", 3.0),
    ("a2", "a", "alpha two", 1.0),
    ("a3", "a", "alpha three", 2.0),
    ("c", "r", "gamma", None),
    ("c1", "c", "gamma one", 4.0),
    ("c2", "c", "gamma two", 0.5),
]


def run_command(tree_file: Path, out: Path, *extra: str) -> subprocess.CompletedProcess:
    return subprocess.run([COMMAND, str(tree_file), "-q", "-o", str(out), *extra],
                          capture_output=True, text=True, check=False)


def write_csv(path: Path, rows) -> Path:
    with path.open("w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["id", "parent", "name", "size"])
        for node_id, parent, name, weight in rows:
            writer.writerow([node_id, parent or "", name or "", "" if weight is None else f"{weight:g}"])
    return path


@pytest.fixture(scope="module")
def command_geojson(tmp_path_factory) -> str:
    folder = tmp_path_factory.mktemp("command")
    out = folder / "map.geojson"
    result = run_command(write_csv(folder / "tree.csv", RECORDS), out)
    assert result.returncode == 0, result.stderr
    return out.read_text()


def frame() -> pandas.DataFrame:
    return pandas.DataFrame(RECORDS, columns=["id", "parent", "name", "size"])


def digraph() -> networkx.DiGraph:
    graph = networkx.DiGraph()
    for node_id, parent, name, weight in RECORDS:
        attributes = {"name": name}
        if weight is not None:
            attributes["size"] = weight
        graph.add_node(node_id, **attributes)
    for node_id, parent, _, _ in RECORDS:
        if parent:
            graph.add_edge(parent, node_id)
    return graph


@pytest.mark.parametrize("form, make", [
    ("tuples", lambda: list(RECORDS)),
    ("dicts", lambda: [{"id": i, "parent": p, "name": n, "size": w} for i, p, n, w in RECORDS]),
    ("DataFrame", frame),
    ("DiGraph", digraph),
])
def test_every_input_form_gives_the_commands_map(form, make, command_geojson):
    assert landweave.layout(make()).to_geojson() == command_geojson, form


def test_nested_dict_gives_the_map_of_the_same_json_file(tmp_path):
    tree = json.loads((SOURCE_DIR / "examples" / "solar-system.json").read_text())
    out = tmp_path / "map.geojson"
    result = run_command(SOURCE_DIR / "examples" / "solar-system.json", out)
    assert result.returncode == 0, result.stderr
    assert landweave.layout(tree).to_geojson() == out.read_text()


def test_a_path_reads_like_the_command_and_options_reach_the_layout(tmp_path):
    tree_file = write_csv(tmp_path / "tree.csv", RECORDS)
    out = tmp_path / "map.svg"
    assert run_command(tree_file, out, "--discretisation", "7").returncode == 0
    assert landweave.layout(tree_file, discretisation=7).to_svg() == out.read_text()
    assert landweave.layout(str(tree_file)).to_svg() != out.read_text()


def test_nodes_carry_the_tree_and_the_layouts_measures():
    m = landweave.layout(RECORDS)
    assert [n.id for n in m] == ["r", "a", "a1", "a2", "a3", "b", "c", "c1", "c2"]
    assert m.root.id == "r" and m.root.parent is None
    assert m["a2"].parent == "a" and m["a2"].name == "alpha two" and m["a2"].leaf
    # Inner nodes weigh what their leaves weigh.
    assert m["a"].weight == pytest.approx(6.0)
    assert m["r"].weight == pytest.approx(15.5)
    for n in m:
        assert isinstance(n.polygon, numpy.ndarray) and n.polygon.shape[1] == 2
        ring = shapely.geometry.Polygon(n.polygon)
        assert n.area == pytest.approx(ring.area, rel=1e-3), n.id
        assert ring.centroid.x == pytest.approx(n.centroid[0], abs=1e-3 * ring.length)
        assert ring.centroid.y == pytest.approx(n.centroid[1], abs=1e-3 * ring.length)
    for n in m:
        if not n.leaf:
            assert len(n.inner_border) >= 3, n.id


def test_returned_polygons_keep_the_map_invariants():
    tree = json.loads((SOURCE_DIR / "examples" / "solar-system.json").read_text())
    m = landweave.layout(tree)
    shapes = {}
    for n in m:
        assert len(n.polygon) >= 3, n.id
        ring = shapely.geometry.Polygon(n.polygon)
        assert shapely.validation.explain_validity(ring) == "Valid Geometry", n.id
        assert not ring.exterior.is_ccw, f"{n.id} is not clockwise"
        shapes[n.id] = ring
    children = {}
    for n in m:
        if n.parent is not None:
            children.setdefault(n.parent, []).append(n.id)
    for parent, kids in children.items():
        for i, a in enumerate(kids):
            outside = shapes[a].difference(shapes[parent]).area
            assert outside <= 0.01 * shapes[a].area, f"{a} leaves {parent}"
            for b in kids[i + 1:]:
                common = shapes[a].intersection(shapes[b]).area
                assert common <= 0.001 * min(shapes[a].area, shapes[b].area), f"{a} overlaps {b}"


def bad_trees():
    return [
        ("duplicate id", [("r", None), ("a", "r"), ("a", "r")]),
        ("unknown parent", [("r", None), ("a", "x")]),
        ("several roots", [("r", None), ("s", None)]),
        ("cycle", [("r", None), ("a", "b"), ("b", "a")]),
        ("negative weight", [("r", None, None, None), ("a", "r", None, -2.0)]),
        ("not a number", [("r", None, None, None), ("a", "r", None, float("nan"))]),
    ]


@pytest.mark.parametrize("case, rows", bad_trees())
def test_bad_trees_raise_the_commands_message(case, rows, tmp_path):
    padded = [tuple(row) + (None,) * (4 - len(row)) for row in rows]
    tree_file = write_csv(tmp_path / "bad.csv", padded)
    result = run_command(tree_file, tmp_path / "map.svg")
    assert result.returncode == 2, case
    command_message = result.stderr.strip().split(": ", 2)[-1]
    with pytest.raises(ValueError) as raised:
        landweave.layout(rows)
    assert str(raised.value).split(": ", 1)[-1] == command_message, case
    assert not (tmp_path / "map.svg").exists()


@pytest.mark.parametrize("bad, error", [
    (dict(discretisation=0), ValueError),
    (dict(threads=0), ValueError),
    (dict(band_levels=-1), ValueError),
    (dict(progress="yes"), TypeError),
])
def test_bad_arguments_are_refused(bad, error):
    with pytest.raises(error):
        landweave.layout(RECORDS, **bad)


def test_input_form_errors_name_the_problem():
    with pytest.raises(ValueError, match="no column 'parent'"):
        landweave.layout(pandas.DataFrame({"id": [1]}))
    graph = networkx.DiGraph([("r", "a"), ("s", "a")])
    with pytest.raises(ValueError, match="'a' has 2 parents"):
        landweave.layout(graph)
    with pytest.raises(TypeError):
        landweave.layout(42)


def test_progress_reports_the_phases_in_order():
    titles = []
    landweave.layout(RECORDS, progress=titles.append)
    assert titles[0].startswith("Generate Oracle level")
    for phase in ["Generate grid", "Merges polygons recursively", "barycenter layout", "labelize"]:
        assert phase in titles
    assert titles.index("Generate grid") < titles.index("labelize")


def test_the_layout_lets_other_threads_run():
    # A Python thread measures how long it gets to run from the layout's first phase report
    # to its end. Without the GIL the layout leaves it running most of that time; holding the
    # GIL, the layout would let it in only at the phase reports, for a switch interval each.
    active = [0.0]
    window = {}
    done = threading.Event()

    def watch():
        last = time.perf_counter()
        while not done.is_set():
            now = time.perf_counter()
            if "start" in window and now - last < 0.005:
                active[0] += now - last
            last = now

    def report(title):
        window.setdefault("start", time.perf_counter())

    tree = [("r", None)] + [(f"n{i}", "r", None, float(1 + i % 7)) for i in range(400)]
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-4)
    watcher = threading.Thread(target=watch)
    watcher.start()
    try:
        landweave.layout(tree, progress=report)
        window["end"] = time.perf_counter()
    finally:
        done.set()
        watcher.join()
        sys.setswitchinterval(interval)
    span = window["end"] - window["start"]
    assert active[0] > 0.05 * span, (active[0], span)


def test_writers_produce_valid_files(tmp_path):
    m = landweave.layout(RECORDS)
    svg = m.to_svg()
    assert svg.lstrip().startswith("<?xml") or svg.lstrip().startswith("<svg")
    png = tmp_path / "map.png"
    m.to_png(png, width=300)
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert [p.name for p in tmp_path.iterdir()] == ["map.png"]
    frame_ = m.to_geopandas()
    polygons = frame_[frame_.geometry.geom_type == "Polygon"]
    assert len(polygons) == len(m)
    assert polygons.geometry.is_valid.all()


def test_the_thread_count_does_not_change_the_map():
    tree = json.loads((SOURCE_DIR / "examples" / "solar-system.json").read_text())
    one = landweave.layout(tree, threads=1)
    four = landweave.layout(tree, threads=4)
    assert one.to_svg() == four.to_svg()
    assert one.to_geojson() == four.to_geojson()


@pytest.mark.parametrize("keep", [False, True])
def test_chains_are_folded_as_the_command_folds_them(keep, tmp_path):
    chain = [("r", None, "src", None), ("m", "r", "main", None), ("j", "m", "java", None),
             ("a", "j", "App.java", 3.0), ("b", "j", "Lib.java", 1.0), ("t", "r", "test", 2.0)]
    out = tmp_path / "map.geojson"
    extra = ["--keep-chains"] if keep else []
    assert run_command(write_csv(tmp_path / "chain.csv", chain), out, *extra).returncode == 0
    m = landweave.layout(chain, keep_chains=keep)
    assert m.to_geojson() == out.read_text()
    if keep:
        assert [n.id for n in m] == ["r", "m", "j", "a", "b", "t"]
    else:
        folded = next(n for n in m if n.name == "main / java")
        assert folded.ids == ["m", "j"]
        assert len(m) == 5


def test_band_levels_give_the_commands_map(tmp_path):
    tree_file = SOURCE_DIR / "examples" / "solar-system.json"
    out = tmp_path / "map.svg"
    assert run_command(tree_file, out, "--band-levels", "1").returncode == 0
    banded = landweave.layout(tree_file, band_levels=1)
    assert banded.to_svg() == out.read_text()
    assert banded.to_svg() != landweave.layout(tree_file).to_svg()
