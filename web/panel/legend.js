// The legend of a fringe plot, over the scene: the result's name, a colour
// bar with its values (highest at the top) and the time shown. Follows the
// adapter's results (see panel.js) and the time, at most ten times a second.

import { formatValue, legendTicks, mapColour } from "./colour-maps.js";
import { timeReadout } from "./labels.js";
import { element } from "./dom.js";

// The bar's gradient as CSS, top (1) to bottom (0).
function gradient(map) {
  const stops = [];
  for (let i = 0; i <= 16; ++i) stops.push(`rgb(${mapColour(map, 1 - i / 16).join(",")}) ${(100 * i) / 16}%`);
  return `linear-gradient(${stops.join(",")})`;
}

// panel: its timeUnit() is the unit shown with the time (the model's or
// the user's); the legend follows its changes.
export function buildLegend(host, adapter, panel) {
  const results = adapter.results;
  const box = element("div", "quarvis-legend");
  box.hidden = true;
  const title = element("div", "quarvis-legend-title");
  const range = element("div", "quarvis-legend-range");
  const body = element("div", "quarvis-legend-body");
  const bar = element("div", "quarvis-legend-bar");
  const ticks = element("div", "quarvis-legend-ticks");
  body.append(bar, ticks);
  const time = element("div", "quarvis-legend-time");
  box.append(title, range, body, time);
  host.appendChild(box);

  const kRangeNames = { run: "range over the run", state: "range of this state", own: "own range" };
  const show = () => {
    scheduled = false;
    const name = results.current();
    box.hidden = !name;
    if (!name) return;
    const { mode, min, max } = results.range();
    title.textContent = name;
    range.textContent = kRangeNames[mode] ?? "";
    bar.style.background = gradient(results.map());
    const values = legendTicks(min, max).reverse();
    ticks.replaceChildren(...values.map((v) => element("span", "quarvis-legend-tick", formatValue(v))));
    box.dataset.min = String(min);
    box.dataset.max = String(max);
    box.dataset.map = results.map();
    const unit = panel?.timeUnit ? panel.timeUnit() : adapter.timeUnit ?? "";
    time.textContent = adapter.dynamic ? timeReadout(adapter.time(), NaN, unit) : "";
    time.dataset.time = String(adapter.time());
  };
  let scheduled = false;
  adapter.on((what) => {
    if (what === "results") show();
    else if (what === "time" && !scheduled) {
      scheduled = true;
      setTimeout(show, 100);
    }
  });
  if (panel) panel.unitChanged = show;
  show();
  return box;
}

// Paints the legend as shown (its box, texts and colour bar, where they
// are on the page) onto a 2D context of a picture of the scene: a
// screenshot then carries it. origin: the picture's box on the page; ratio:
// picture pixels per page pixel.
export function paintLegend(context, box, origin, ratio, map) {
  const at = (e) => {
    const r = e.getBoundingClientRect();
    return { x: (r.left - origin.left) * ratio, y: (r.top - origin.top) * ratio, w: r.width * ratio, h: r.height * ratio };
  };
  const style = getComputedStyle(box);
  const b = at(box);
  context.save();
  context.fillStyle = style.backgroundColor;
  context.fillRect(b.x, b.y, b.w, b.h);
  context.strokeStyle = style.borderTopColor;
  context.lineWidth = ratio;
  context.strokeRect(b.x, b.y, b.w, b.h);
  const bar = at(box.querySelector(".quarvis-legend-bar"));
  for (let y = 0; y < Math.ceil(bar.h); ++y) {
    context.fillStyle = `rgb(${mapColour(map, 1 - y / Math.max(bar.h - 1, 1)).join(",")})`;
    context.fillRect(bar.x, bar.y + y, bar.w, 1);
  }
  context.strokeRect(bar.x, bar.y, bar.w, bar.h);
  context.textBaseline = "top";
  for (const e of box.querySelectorAll(".quarvis-legend-title, .quarvis-legend-range, .quarvis-legend-time, .quarvis-legend-tick")) {
    const s = getComputedStyle(e), p = at(e);
    context.font = `${s.fontWeight} ${parseFloat(s.fontSize) * ratio}px ${s.fontFamily}`;
    context.fillStyle = s.color;
    context.fillText(e.textContent, p.x, p.y);
  }
  context.restore();
}
