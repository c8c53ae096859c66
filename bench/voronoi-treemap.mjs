// The peer of the benchmark: d3-voronoi-treemap with its default options (convergenceRatio
// 0.01, maxIterationCount 50, minWeightRatio 0.01) and a seeded random start, on the tree of
// a CSV file (id,parent,name,size) in a 1000 x 1000 square. Prints the seconds the layout
// took (reading the file and building the hierarchy excluded) and the number of leaves.
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import { performance } from "node:perf_hooks";

const require = createRequire(new URL("./peers/", import.meta.url));
const { stratify } = require("d3-hierarchy");
const { voronoiTreemap } = require("d3-voronoi-treemap");

//! A small seeded generator (mulberry32), so that every run starts from the same sites.
function seeded(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const lines = readFileSync(process.argv[2], "utf8").trim().split("\n").slice(1);
const rows = lines.map((line) => {
  const [id, parent, name, size] = line.split(",");
  return { id, parent: parent || null, name, size: size ? Number(size) : 0 };
});
const root = stratify()
  .id((d) => d.id)
  .parentId((d) => d.parent)(rows)
  .sum((d) => d.size);

const layout = voronoiTreemap()
  .clip([[0, 0], [0, 1000], [1000, 1000], [1000, 0]])
  .convergenceRatio(0.01)
  .maxIterationCount(50)
  .minWeightRatio(0.01)
  .prng(seeded(1));
const start = performance.now();
layout(root);
const seconds = (performance.now() - start) / 1000;
console.log(`${seconds.toFixed(3)} ${root.leaves().length}`);
