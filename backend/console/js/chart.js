// A small bar chart in SVG: days along the bottom, one bar per series and day, side by side
// or stacked, with a scale, a legend and the exact value of each bar on hover.
import { svg } from './dom.js';

export const palette = ['#2f7d4f', '#e08a1e', '#3a6ea5', '#b5475c', '#7a5ba6', '#4a9a9a', '#a0782c', '#5c5c5c'];

// A round step for about `ticks` lines up to `top`.
function niceStep(top, ticks) {
  const raw = top / ticks;
  const power = 10 ** Math.floor(Math.log10(raw));
  return [1, 2, 2.5, 5, 10].map((m) => m * power).find((step) => step >= raw) || raw;
}

// `format` writes the scale's values, `detail` (default: format) a bar's own value.
export function barChart({
  categories, series, stacked = false, format = String, detail = format, label = '', width = 960, height = 300,
}) {
  const margin = { top: 16, right: 12, bottom: 48, left: 64 };
  const plotWidth = width - margin.left - margin.right;
  const plotHeight = height - margin.top - margin.bottom;
  const totals = categories.map((_, i) => series.reduce((sum, s) => sum + (s.values[i] || 0), 0));
  const highest = stacked ? Math.max(0, ...totals) : Math.max(0, ...series.flatMap((s) => s.values.map((v) => v || 0)));
  const step = niceStep(highest || 1, 5);
  const top = Math.max(step, Math.ceil((highest || 1) / step) * step);
  const y = (value) => margin.top + plotHeight - (value / top) * plotHeight;

  const chart = svg('svg', {
    class: 'chart', viewBox: `0 0 ${width} ${height}`, role: 'img', 'aria-label': label,
  });
  for (let value = 0; value <= top + step / 2; value += step) {
    chart.append(
      svg('line', { class: 'grid', x1: margin.left, x2: width - margin.right, y1: y(value), y2: y(value) }),
      svg('text', { class: 'tick', x: margin.left - 8, y: y(value) + 4, 'text-anchor': 'end' }, format(value)),
    );
  }
  const band = plotWidth / Math.max(1, categories.length);
  // Bars stay slim when there are only a few days.
  const groupWidth = Math.min(band * 0.72, stacked ? 56 : 32 * series.length);
  const barWidth = stacked ? groupWidth : groupWidth / Math.max(1, series.length);
  const labelEvery = Math.ceil(categories.length / 12);
  categories.forEach((category, i) => {
    const left = margin.left + band * i + (band - groupWidth) / 2;
    let base = 0;
    series.forEach((s, k) => {
      const value = s.values[i] || 0;
      if (value <= 0) return;
      const x = stacked ? left : left + barWidth * k;
      const from = stacked ? base : 0;
      const bar = svg('rect', {
        class: 'bar', x, width: Math.max(1, barWidth - (stacked ? 0 : 2)), y: y(from + value),
        height: Math.max(1, y(from) - y(from + value)), fill: s.color || palette[k % palette.length],
        'data-series': s.name, 'data-category': category,
      }, svg('title', {}, `${s.name}, ${category}: ${detail(value)}`));
      chart.append(bar);
      base += stacked ? value : 0;
    });
    if (i % labelEvery === 0) {
      chart.append(svg('text', {
        class: 'tick', x: margin.left + band * i + band / 2, y: height - margin.bottom + 18, 'text-anchor': 'middle',
      }, category.length === 10 ? category.slice(5) : category));
    }
  });
  chart.append(svg('line', {
    class: 'axis', x1: margin.left, x2: width - margin.right, y1: y(0), y2: y(0),
  }));
  let legendX = margin.left;
  series.forEach((s, k) => {
    const color = s.color || palette[k % palette.length];
    chart.append(
      svg('rect', { x: legendX, y: height - 18, width: 12, height: 12, fill: color }),
      svg('text', { class: 'legend', x: legendX + 17, y: height - 8 }, s.name),
    );
    legendX += 30 + 7.5 * s.name.length;
  });
  return chart;
}
