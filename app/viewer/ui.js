// The page around the map: tooltip, breadcrumbs, legend and search list.

import { pathTo } from './model.js';

function element(tag, properties = {}, children = []) {
  const e = document.createElement(tag);
  Object.assign(e, properties);
  for (const child of children) e.append(child);
  return e;
}

export function formatNumber(value) {
  return value.toLocaleString('en', { maximumSignificantDigits: 6 });
}

export function formatShare(part, whole) {
  if (!(whole > 0)) return '–';
  const percent = (100 * part) / whole;
  const text = percent >= 1
    ? percent.toFixed(percent >= 10 ? 1 : 2)
    : percent.toLocaleString('en', { maximumSignificantDigits: 2 });
  return `${text} %`;
}

export function regionName(model, r) {
  return model.names[r] || '(unnamed)';
}

export function showTooltip(tooltip, model, r, x, y) {
  if (r < 0) {
    tooltip.hidden = true;
    return;
  }
  const path = pathTo(model, r);
  const parent = model.parent[r];
  const rows = [
    ['weight', formatNumber(model.weight[r])],
    ['of parent', parent >= 0 ? formatShare(model.weight[r], model.weight[parent]) : '–'],
    ['of the whole', formatShare(model.weight[r], model.weight[0])],
  ];
  if (!model.leaf[r]) rows.push(['leaves', formatNumber(model.leafCount[r])]);
  tooltip.replaceChildren(
    element('div', { className: 'name', textContent: regionName(model, r) }),
    element('div', { className: 'path', textContent: path.map((p) => regionName(model, p)).join(' › ') }),
    element('table', {}, rows.map(([k, v]) =>
      element('tr', {}, [element('td', { textContent: k }), element('td', { textContent: v })]))),
  );
  tooltip.hidden = false;
  const margin = 14;
  const w = tooltip.offsetWidth;
  const h = tooltip.offsetHeight;
  const left = x + margin + w > window.innerWidth ? x - margin - w : x + margin;
  const top = y + margin + h > window.innerHeight ? y - margin - h : y + margin;
  tooltip.style.left = `${Math.max(0, left)}px`;
  tooltip.style.top = `${Math.max(0, top)}px`;
}

export function showBreadcrumbs(nav, model, r, onPick) {
  const items = [];
  for (const p of pathTo(model, Math.max(r, 0))) {
    if (items.length > 0) items.push(element('span', { className: 'sep', textContent: '›' }));
    const link = element('a', { textContent: regionName(model, p), tabIndex: 0 });
    link.dataset.region = String(p);
    link.addEventListener('click', () => onPick(p));
    link.addEventListener('keydown', (e) => e.key === 'Enter' && onPick(p));
    items.push(link);
  }
  nav.replaceChildren(...items);
}

export function showLegend(list, model, palette, onPick) {
  const items = [];
  for (let c = model.childStart[0]; c < model.childStart[1] && model.count > 0; ++c) {
    const r = model.children[c];
    const swatch = element('span', { className: 'swatch' });
    swatch.style.background = palette.fills[palette.fillIndex[r]];
    const title = `${regionName(model, r)}: ${formatShare(model.weight[r], model.weight[0])}`;
    const item = element('li', { title }, [swatch, regionName(model, r)]);
    item.dataset.region = String(r);
    item.addEventListener('click', () => onPick(r));
    items.push(item);
  }
  list.replaceChildren(...items);
  list.parentElement.hidden = items.length === 0;
}

export function showSearchResults(list, model, results, active, onPick) {
  list.replaceChildren(
    ...results.map(({ r }, i) => {
      const parent = model.parent[r];
      const item = element('li', { className: i === active ? 'active' : '' }, [
        regionName(model, r),
        element('small', { textContent: parent >= 0 ? regionName(model, parent) : '' }),
      ]);
      item.setAttribute('role', 'option');
      item.dataset.region = String(r);
      item.addEventListener('mousedown', (e) => {
        e.preventDefault();
        onPick(r);
      });
      return item;
    }),
  );
  list.hidden = results.length === 0;
}
