// The control panel of both viewers (X_ITE for VRML/X3D, three.js for
// glTF): the same sections, names, labels and controls, driven through an
// adapter each viewer provides:
//
//   parts          [{ name, label, title, groups: [{ name, goneTime,
//                    lastShownTime, step }] }]: the parts, a part's
//                    deletion groups under it
//   isShown(p), setShown(p, on)   the user's choice (a part takes its groups)
//   dynamic, endTime, timeUnit    whether the scene moves; its end and unit
//   time(), fraction(), seek(f)   the model time shown; 0..1 of the run
//   play(), pause(), playing, reverse, setReverse(on)
//   passSeconds, setPassSeconds(s)
//   views [{ name, label }], showView(name), boundView()
//   setEdges(on), colours { on, set(on) } (optional), setClickHides(on)
//   stepStates { on, set(on) } (optional), scale { value, set(s) } (optional)
//   screenshot() -> Promise<Blob>
//   on(listener(what, detail)): "time", "playing", "reverse", "part" (a
//   part changed by the scene), "view", "pointer" (pick info or null),
//   "pick" (a node picked for measuring), "results" (result, range, colour
//   map or marker changed), "plot-pick" (a point picked for the plots)
// Scenes with results (optional; the section, the legend and the plots are
// left out without them):
//   results { list [{ name, min, max }], current(), select(name or ""),
//             range() -> { mode: "run" | "state" | "own", min, max },
//             setRange(mode, min, max), map(), setMap(name),
//             marker { on, set(on) }, maximum() -> { value, nodeId, part,
//             point } or null, legendHost (the element over the scene) }
//   history { plotHost, globals, frameTimes, seekTime(t), pickForPlots
//             { on, set(on) }, nodeSeries(info), elementSeries(info) }
//             (plots.js)

import { displayName, groupLabel, groupTitle, kFitAll, timeReadout, formatTime } from "./labels.js";
import { measureText, pickText } from "./pick-text.js";
import { formatValue, kColourMaps } from "./colour-maps.js";
import { buildLegend } from "./legend.js";
import { button, element } from "./dom.js";

function checkbox(className, text, checked, onChange, title) {
  const label = element("label", "quarvis-check");
  const box = element("input", className);
  box.type = "checkbox";
  box.checked = checked;
  box.addEventListener("change", () => onChange(box.checked));
  label.append(box, document.createTextNode(" " + text));
  if (title) label.title = title;
  return label;
}

// The panel's style sheet, once per page, from beside this module.
function loadStyle() {
  const href = new URL("panel.css", import.meta.url).href;
  if ([...document.querySelectorAll("link[rel=stylesheet]")].some((l) => l.href === href)) return Promise.resolve();
  return new Promise((resolve) => {
    const link = element("link");
    link.rel = "stylesheet";
    link.href = href;
    link.onload = link.onerror = () => resolve();
    (document.head || document.documentElement).appendChild(link);
  });
}

function section(root, title) {
  const box = element("section", "quarvis-section");
  box.appendChild(element("h2", "quarvis-section-title", title));
  root.appendChild(box);
  return box;
}

// Fills root (an empty element, class quarvis-panel) with the panel for the
// adapter's scene; resolves once its style is in.
export async function buildPanel(root, adapter) {
  root.classList.add("quarvis-panel");
  const style = loadStyle();
  const panel = { root, rows: new Map(), highlighted: null };
  buildPointer(panel, adapter);
  buildAnimation(panel, adapter);
  const results = adapter.results && adapter.results.list.length > 0;
  if (results) buildResults(panel, adapter);
  buildViews(panel, adapter);
  buildDisplay(panel, adapter);
  buildParts(panel, adapter);
  if (results) panel.legend = buildLegend(adapter.results.legendHost, adapter, panel);
  // The plotting library is loaded only for scenes that have something to
  // plot (the X_ITE viewer's never do).
  if (adapter.history && adapter.history.plotHost) {
    const { buildPlots } = await import("./plots.js");
    panel.plots = await buildPlots(adapter.history.plotHost, adapter);
  }
  await style;
  return panel;
}

function select(className, options, value, onChange, title) {
  const node = element("select", className);
  for (const [v, text] of options) {
    const option = element("option", "", text);
    option.value = v;
    node.appendChild(option);
  }
  node.value = value;
  node.addEventListener("change", () => onChange(node.value));
  if (title) node.title = title;
  return node;
}

function labelled(text, control) {
  const label = element("label", "quarvis-labelled");
  label.append(text + " ", control);
  return label;
}

// Fringe plots: the result shown (or none: the part colours), its range
// (over the run, over the state shown, or typed), the colour map and the
// marker at the maximum at the time shown.
function buildResults(panel, adapter) {
  const results = adapter.results;
  const box = section(panel.root, "Results");
  const choice = select("quarvis-result", [["", "None (part colours)"], ...results.list.map((r) => [r.name, r.name])],
    results.current(), (name) => results.select(name), "The result the parts are coloured by");
  const mode = select("quarvis-range", [["run", "Over the run"], ["state", "Over this state"], ["own", "Own range"]],
    results.range().mode, (m) => results.setRange(m), "The values the colour bar spans");
  const own = element("div", "quarvis-row quarvis-own-range");
  const number = (className, title) => {
    const input = element("input", className);
    input.type = "number";
    input.step = "any";
    input.title = title;
    input.addEventListener("change", () => {
      const min = Number(low.value), max = Number(high.value);
      if (Number.isFinite(min) && Number.isFinite(max) && max > min) results.setRange("own", min, max);
      else showRange();
    });
    return input;
  };
  const low = number("quarvis-range-min", "Lowest value of the colour bar");
  const high = number("quarvis-range-max", "Highest value of the colour bar");
  own.append(labelled("from", low), labelled("to", high));
  const map = select("quarvis-colour-map", Object.entries(kColourMaps).map(([k, m]) => [k, m.label]), results.map(),
    (m) => results.setMap(m), "The colours of the values");
  const maximum = element("output", "quarvis-maximum");
  const marker = checkbox("quarvis-marker", "Marker at the maximum", results.marker.on, (on) => results.marker.set(on),
    "Mark the point of the largest value at the time shown");
  box.append(labelled("Result", choice), labelled("Range", mode), own, labelled("Colours", map), marker, maximum);

  const showRange = () => {
    const r = results.range();
    // An own range as typed; the others rounded for reading.
    const shown = (v) => (r.mode === "own" ? String(v) : formatValue(v));
    for (const input of [low, high]) if (document.activeElement !== input) input.value = shown(input === low ? r.min : r.max);
    low.disabled = high.disabled = r.mode !== "own" || !results.current();
    mode.value = r.mode;
  };
  const showMaximum = () => {
    scheduled = false;
    const m = results.marker.on && results.current() ? results.maximum() : null;
    maximum.textContent = m ? `Maximum ${formatValue(m.value)} at ` + (m.nodeId !== undefined ? "node " + m.nodeId : "a point")
      + (m.part ? " of " + m.part : "") : "";
  };
  let scheduled = false;
  adapter.on((what) => {
    if (what === "results") {
      choice.value = results.current();
      mode.disabled = map.disabled = !results.current();
      map.value = results.map();
      showRange();
      showMaximum();
    } else if (what === "time" && !scheduled) {
      scheduled = true;
      setTimeout(() => {
        showMaximum();
        if (results.range().mode === "state") showRange();
      }, 100);
    }
  });
  mode.disabled = map.disabled = !results.current();
  showRange();
}

function buildPointer(panel, adapter) {
  const box = section(panel.root, "Under the pointer");
  const name = element("output", "quarvis-part-name", "–");
  name.setAttribute("aria-live", "polite");
  name.dataset.part = "";
  const details = element("div", "quarvis-pick");
  box.append(name, details);
  box.appendChild(checkbox("quarvis-touch", "Click hides a part", true, (on) => adapter.setClickHides(on),
    "A click hides the part under the pointer, the pointer names it"));
  adapter.on((what, info) => {
    if (what !== "pointer") return;
    const part = info && info.part;
    name.textContent = part ? part.label : "–";
    name.title = part ? part.title : "";
    name.dataset.part = part ? part.name : "";
    details.textContent = info ? pickText(info, adapter) : "";
    highlight(panel, part ? part.name : "");
  });
}

function buildAnimation(panel, adapter) {
  const box = section(panel.root, "Animation");
  const row = element("div", "quarvis-row");
  const play = button("▶", "Play", () => adapter.play());
  play.classList.add("quarvis-play");
  const pause = button("❚❚", "Pause", () => adapter.pause());
  pause.classList.add("quarvis-pause");
  const reverse = button("⇄", "Play backwards", () => adapter.setReverse(!adapter.reverse));
  reverse.classList.add("quarvis-reverse");
  reverse.setAttribute("aria-pressed", "false");
  row.append(play, pause, reverse);

  const time = element("output", "quarvis-time");
  const slider = element("input", "quarvis-slider");
  slider.type = "range";
  slider.min = "0";
  slider.max = "1000";
  slider.value = "0";
  slider.title = "Moment shown";
  slider.addEventListener("input", () => adapter.seek(Number(slider.value) / 1000));

  // One pass: seconds of the viewer's clock for the whole run.
  const pass = element("label", "quarvis-speed");
  const seconds = element("input");
  seconds.type = "number";
  seconds.min = "0.1";
  seconds.step = "any";
  seconds.value = formatTime(adapter.passSeconds);
  seconds.addEventListener("change", () => {
    const value = Number(seconds.value);
    if (value > 0 && Number.isFinite(value)) adapter.setPassSeconds(value);
    seconds.value = formatTime(adapter.passSeconds);
  });
  pass.append("One pass ", seconds, " s");
  pass.title = "Seconds one pass of the run takes";

  // The model's time unit when it names one, else the user's.
  const unitLabel = element("label", "quarvis-unit");
  const unit = element("input");
  unit.type = "text";
  unit.value = adapter.timeUnit || "";
  unit.placeholder = "unit";
  unit.maxLength = 8;
  unitLabel.append("Time unit ", unit);
  unitLabel.title = "The unit of the model's time, shown with it";
  // The unit shown with every time (the legend's too).
  panel.timeUnit = () => unit.value.trim();
  unit.addEventListener("input", () => panel.unitChanged?.());

  box.append(row, time, slider, pass, unitLabel);
  if (adapter.stepStates)
    box.appendChild(checkbox("quarvis-step", "Step through states", adapter.stepStates.on,
      (on) => adapter.stepStates.set(on), "Show every state of the run at least once per pass"));
  if (adapter.scale) box.appendChild(scaleControl(adapter.scale));

  if (!adapter.dynamic) {
    for (const control of box.querySelectorAll("button, input")) control.disabled = true;
    time.textContent = "Static scene";
    return;
  }

  // The time shown follows the scene at most ten times a second.
  let scheduled = false;
  const showTime = () => {
    scheduled = false;
    const fraction = adapter.fraction();
    time.textContent = timeReadout(adapter.time(), adapter.endTime, unit.value.trim());
    time.dataset.fraction = String(fraction);
    if (document.activeElement !== slider) slider.value = String(Math.round(fraction * 1000));
  };
  unit.addEventListener("input", showTime);
  const update = (what) => {
    if (what === "time") {
      if (!scheduled) {
        scheduled = true;
        setTimeout(showTime, 100);
      }
    } else if (what === "playing" || what === "reverse") {
      play.disabled = adapter.playing;
      pause.disabled = !adapter.playing;
      reverse.setAttribute("aria-pressed", String(adapter.reverse));
      reverse.classList.toggle("quarvis-active", adapter.reverse);
    }
  };
  adapter.on(update);
  update("playing");
  showTime();
}

// The deformation scale: displacements from the first state times this.
function scaleControl(scale) {
  const label = element("label", "quarvis-scale");
  const input = element("input");
  input.type = "number";
  input.min = "0";
  input.step = "any";
  input.value = formatTime(scale.value);
  input.addEventListener("change", () => {
    const value = Number(input.value);
    if (value >= 0 && Number.isFinite(value)) scale.set(value);
    input.value = formatTime(scale.value);
  });
  label.append("Deformation × ", input);
  label.title = "Displacements from the first state are drawn this many times";
  return label;
}

function buildViews(panel, adapter) {
  const box = section(panel.root, "Views");
  const bound = element("output", "quarvis-view-name", "–");
  bound.setAttribute("aria-live", "polite");
  const grid = element("div", "quarvis-viewpoints");
  const buttons = new Map();
  for (const view of adapter.views) {
    const title = view.name === kFitAll ? "Frame the whole model" : "Look from " + view.label + ", the whole model in the picture";
    const node = button(view.label, title, () => adapter.showView(view.name));
    node.dataset.viewpoint = view.name;
    if (view.name === kFitAll) node.classList.add("quarvis-fit-all");
    buttons.set(view.name, node);
    grid.appendChild(node);
  }
  const showBound = () => {
    const name = adapter.boundView();
    const view = adapter.views.find((v) => v.name === name);
    bound.textContent = "View: " + (view ? view.label : "your own");
    bound.dataset.viewpoint = view ? view.name : "";
    for (const [n, node] of buttons) node.classList.toggle("quarvis-active", n === name);
  };
  adapter.on((what) => what === "view" && showBound());
  showBound();
  box.append(bound, grid);
}

function buildDisplay(panel, adapter) {
  const box = section(panel.root, "Display");
  box.appendChild(checkbox("quarvis-edges", "Mesh edges", false, (on) => adapter.setEdges(on)));
  if (adapter.colours)
    box.appendChild(checkbox("quarvis-colours", "Distinct part colours", adapter.colours.on, (on) => adapter.colours.set(on),
      "Clearly different hues for the parts, in place of the scene's own colours"));
  const row = element("div", "quarvis-row");
  const shot = button("Screenshot", "Save the view as a PNG image", async () => {
    const blob = await adapter.screenshot();
    const a = element("a");
    a.href = URL.createObjectURL(blob);
    a.download = "quarvis-view.png";
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  });
  shot.classList.add("quarvis-screenshot");
  row.appendChild(shot);
  box.appendChild(row);
  if (adapter.measure) {
    const result = element("output", "quarvis-measure-result");
    const picks = [];
    box.appendChild(checkbox("quarvis-measure", "Measure: click two points", false, (on) => {
      adapter.measure.set(on);
      picks.length = 0;
      result.textContent = on ? "Click the first point" : "";
    }));
    box.appendChild(result);
    adapter.on((what, info) => {
      if (what !== "pick" || !info || !info.point) return;
      if (picks.length === 2) picks.length = 0;
      picks.push(info);
      result.textContent = measureText(picks, adapter);
    });
  }
}

// The list is built once; a row changes only when its part's state does.
// A part's deletion groups are listed, folded, under it.
function buildParts(panel, adapter) {
  const owners = adapter.parts;
  const box = section(panel.root, "Parts (" + owners.length + ")");
  box.classList.add("quarvis-parts-section");
  const boxes = new Map(); // part -> its check box
  const follow = (part) => {
    const check = boxes.get(part);
    const shown = adapter.isShown(part);
    if (check && check.checked !== shown) check.checked = shown;
    for (const group of part.groups || []) follow(group);
  };
  const setAll = (shown) => {
    for (const part of owners) {
      adapter.setShown(part, shown);
      follow(part);
    }
  };
  const row = element("div", "quarvis-row");
  row.append(button("All", "Show every part", () => setAll(true)), button("None", "Hide every part", () => setAll(false)));
  box.appendChild(row);

  const list = element("ul", "quarvis-parts");
  const fragment = document.createDocumentFragment();
  const byIndex = [];
  const makeRow = (part, text, title) => {
    const item = element("li", "quarvis-part");
    const label = element("label");
    const check = element("input");
    check.type = "checkbox";
    check.dataset.index = String(byIndex.length);
    byIndex.push(part);
    check.checked = adapter.isShown(part);
    label.title = title;
    label.append(check, element("span", "quarvis-part-label", text));
    item.appendChild(label);
    item.dataset.part = part.name;
    boxes.set(part, check);
    panel.rows.set(part.name, item);
    return item;
  };
  for (const part of owners) {
    const item = makeRow(part, part.label, part.title);
    if (part.groups.length) {
      item.classList.add("quarvis-has-groups");
      const groups = element("ul", "quarvis-groups");
      groups.hidden = true;
      const fold = button("▸ " + part.groups.length, "Deletion groups of " + part.label, () => {
        groups.hidden = !groups.hidden;
        fold.textContent = (groups.hidden ? "▸ " : "▾ ") + part.groups.length;
        fold.setAttribute("aria-expanded", String(!groups.hidden));
      });
      fold.classList.add("quarvis-fold");
      fold.setAttribute("aria-expanded", "false");
      item.firstChild.after(fold);
      for (const group of part.groups) {
        const groupRow = makeRow(group, groupLabel(group), groupTitle(group, part.label));
        groupRow.classList.add("quarvis-group");
        groups.appendChild(groupRow);
      }
      item.appendChild(groups);
    }
    fragment.appendChild(item);
  }
  list.appendChild(fragment);
  adapter.on((what, part) => what === "part" && follow(part));
  list.addEventListener("change", (event) => {
    const part = byIndex[Number(event.target.dataset.index)];
    if (!part) return;
    adapter.setShown(part, event.target.checked);
    follow(part);
  });
  box.appendChild(list);
}

// The row of the part under the pointer; a group's folded row is shown by
// its part's.
function highlight(panel, name) {
  if (panel.highlighted) panel.highlighted.classList.remove("quarvis-pointed");
  let row = (name && panel.rows.get(name)) || null;
  if (row && row.parentElement && row.parentElement.hidden) row = row.parentElement.closest(".quarvis-part");
  panel.highlighted = row;
  if (row) row.classList.add("quarvis-pointed");
}

export * from "./labels.js";
export * from "./fit.js";
