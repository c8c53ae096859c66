// Finds regions by name: names that start with the query first, then names that contain it;
// shallower regions before deeper ones, then in map order.

export function searchNames(lowerNames, depth, query, limit) {
  const q = query.trim().toLowerCase();
  if (!q) return [];
  const prefix = [];
  const within = [];
  for (let r = 0; r < lowerNames.length; ++r) {
    const at = lowerNames[r].indexOf(q);
    if (at === 0) prefix.push(r);
    else if (at > 0) within.push(r);
  }
  const order = (a, b) => depth[a] - depth[b] || a - b;
  prefix.sort(order);
  within.sort(order);
  return prefix.concat(within).slice(0, limit).map((r) => ({ r, prefix: lowerNames[r].indexOf(q) === 0 }));
}
