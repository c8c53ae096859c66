// Reads the tree files the browser checks map (CSV with id, parent, name and size columns),
// independently of the program, to know what the page must show.
import fs from 'node:fs';

//! Rows of an RFC 4180 CSV text, quoted fields included.
export function parseCsv(text) {
  const rows = [];
  let row = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        field += '"';
        ++i;
      } else if (c === '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c === '"') {
      quoted = true;
    } else if (c === ',') {
      row.push(field);
      field = '';
    } else if (c === '\n' || c === '\r') {
      if (c === '\r' && text[i + 1] === '\n') ++i;
      row.push(field);
      rows.push(row);
      row = [];
      field = '';
    } else {
      field += c;
    }
  }
  if (field !== '' || row.length > 0) {
    row.push(field);
    rows.push(row);
  }
  return rows;
}

//! { nodes: [{ id, parent, name, weight, depth, leaf }], leaves: [...] } of a CSV tree.
export function readCsvTree(file) {
  const [header, ...rows] = parseCsv(fs.readFileSync(file, 'utf8')).filter((r) => r.length > 1);
  const column = (name) => header.indexOf(name);
  const [id, parent, name, size] = ['id', 'parent', 'name', 'size'].map(column);
  const nodes = rows.map((r) => ({
    id: r[id], parent: r[parent] || null, name: r[name] ?? '', weight: Number(r[size] || 0),
  }));
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const parents = new Set(nodes.map((n) => n.parent).filter((p) => p !== null));
  for (const n of nodes) {
    n.leaf = !parents.has(n.id);
    let depth = 0;
    for (let at = n; at.parent !== null; at = byId.get(at.parent)) ++depth;
    n.depth = depth;
  }
  return { nodes, leaves: nodes.filter((n) => n.leaf) };
}
