// Tests that run inside a report page, appended to it by browser_test.cpp:
// the decimation on a table of cases and on random data, then zoom, reset
// and the baseline fit on the page's own plots, then the alternatives: the
// table's sorting, the overlay's checkboxes and its velocity axis. Writes
// one line per check into #test-results: "ok NAME" or "fail NAME: DETAIL",
// then "zoom_ms MS".
window.addEventListener('load', () => {
  const out = [];
  const check = (name, ok, detail) => out.push(ok ? 'ok ' + name : 'fail ' + name + ': ' + detail);
  const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
  const r = window.basetrim_report;
  const range = n => Array.from({ length: n }, (_, i) => i);

  // Cases with known output: [times, then one array per series].
  const cases = [
    { name: 'no samples', t: [], ys: [[]], t0: 0, t1: 1, columns: 4, want: [[], []] },
    { name: 'two samples per column or fewer keep every sample', t: [0, 1, 2, 3], ys: [[5, 6, 7, 8]],
      t0: 0, t1: 3, columns: 2, want: [[0, 1, 2, 3], [5, 6, 7, 8]] },
    { name: 'each column keeps its minimum and maximum in time order', t: range(10),
      ys: [[0, 5, 1, -3, 2, 2, 0, 7, 1, 0]], t0: 0, t1: 9, columns: 2,
      want: [[0, 1, 3, 6, 7, 9], [0, 5, -3, 0, 7, 0]] },
    { name: 'each series keeps its own extremes', t: range(8),
      ys: [[0, 9, 0, 0, 0, 0, 0, 1], [0, 0, 0, -4, 0, 0, 8, 0]], t0: 0, t1: 7, columns: 2,
      want: [[0, 1, 3, 4, 6, 7], [0, 9, null, 0, null, 1], [0, null, -4, 0, 8, 0]] },
    { name: 'a zoomed view keeps the first, last and edge samples', t: range(20), ys: [range(20).map(i => i % 5)],
      t0: 5, t1: 14, columns: 100,
      want: [[0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 19], [0, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 4]] },
    { name: 'a view between two samples draws the line through it', t: [0, 1, 2, 3], ys: [[1, 2, 3, 4]],
      t0: 1.2, t1: 1.8, columns: 10, want: [[0, 1, 2, 3], [1, 2, 3, 4]] },
    { name: 'values that are not numbers are gaps', t: range(10),
      ys: [[NaN, 1, NaN, 3, 2, 0, NaN, -1, 5, NaN]], t0: 0, t1: 9, columns: 2,
      want: [[0, 1, 3, 7, 8, 9], [null, 1, 3, -1, 5, null]] },
  ];
  for (const c of cases) {
    const got = r.decimate(c.t, c.ys, c.t0, c.t1, c.columns);
    check(c.name, same(got, c.want), JSON.stringify(got));
  }

  // Random data with spikes: every column's extremes are drawn, the output
  // is bounded by the columns and its times increase.
  let seed = 12345;
  const rand = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const n = 50000, columns = 37;
  const t = range(n).map(i => i * 1e-4);
  const ys = [0, 1].map(() => range(n).map(() => (rand() < 0.001 ? 100 : 1) * (rand() - 0.5)));
  const got = r.decimate(t, ys, t[0], t[n - 1], columns);
  let increasing = true;
  for (let i = 1; i < got[0].length; i++) if (!(got[0][i] > got[0][i - 1])) increasing = false;
  check('times increase', increasing, '');
  check('output is bounded by the columns', got[0].length <= 2 * 2 * columns + 4, got[0].length);
  let missed = [];
  const scale = columns / (t[n - 1] - t[0]);
  for (let s = 0; s < 2; s++) {
    const lo = new Array(columns).fill(Infinity), hi = new Array(columns).fill(-Infinity);
    for (let i = 0; i < n; i++) {
      const c = Math.min(columns - 1, Math.floor((t[i] - t[0]) * scale));
      lo[c] = Math.min(lo[c], ys[s][i]);
      hi[c] = Math.max(hi[c], ys[s][i]);
    }
    const drawn = new Set(got[s + 1].filter(v => v !== null));
    for (let c = 0; c < columns; c++) if (!drawn.has(lo[c]) || !drawn.has(hi[c])) missed.push(`${s}:${c}`);
  }
  check('every column keeps its peaks', missed.length === 0, missed.join(' '));

  // The page's own time plots: zoom to the middle fifth of the record.
  const [rec, vel] = r.time_plots;
  const tt = r.t, m = tt.length;
  const a = tt[0] + (tt[m - 1] - tt[0]) * 0.4, b = tt[0] + (tt[m - 1] - tt[0]) * 0.6;
  const started = performance.now();
  rec.u.batch(() => rec.u.setScale('x', { min: a, max: b }));
  rec.refresh(rec.u);
  const zoom_ms = performance.now() - started;
  check('zoom shows the chosen span', rec.u.scales.x.min === a && rec.u.scales.x.max === b,
        `${rec.u.scales.x.min} ${rec.u.scales.x.max}`);
  check('zoom moves the velocity plot too', vel.u.scales.x.min === a && vel.u.scales.x.max === b,
        `${vel.u.scales.x.min} ${vel.u.scales.x.max}`);
  const overlay = r.alt.velocity.u;
  check('zoom moves the candidates\' velocity plot too', overlay.scales.x.min === a && overlay.scales.x.max === b,
        `${overlay.scales.x.min} ${overlay.scales.x.max}`);
  const ocols = Math.round(overlay.bbox.width);
  check('zoomed candidates\' velocities are decimated to the pixel columns',
        overlay.data[0].length <= 2 * (overlay.series.length - 1) * ocols + 4,
        `${overlay.data[0].length} points for ${ocols} columns`);
  let top = -Infinity, bottom = Infinity;
  for (let i = 0; i < m; i++)
    if (tt[i] >= a && tt[i] <= b) { top = Math.max(top, r.record[i]); bottom = Math.min(bottom, r.record[i]); }
  let dtop = -Infinity, dbottom = Infinity;
  rec.u.data[0].forEach((x, i) => {
    const v = rec.u.data[1][i];
    if (x >= a && x <= b && v !== null) { dtop = Math.max(dtop, v); dbottom = Math.min(dbottom, v); }
  });
  check('zoomed record keeps its peaks', dtop === top && dbottom === bottom, `${dtop} ${top} ${dbottom} ${bottom}`);
  const cols = Math.round(rec.u.bbox.width);
  check('zoomed record is decimated to the pixel columns', rec.u.data[0].length <= 2 * 3 * cols + 4,
        `${rec.u.data[0].length} points for ${cols} columns`);
  check('amplitude axis fits the span', rec.u.scales.y.min <= bottom && rec.u.scales.y.max >= top,
        `${rec.u.scales.y.min} ${rec.u.scales.y.max}`);

  // Fitting the amplitude axis to the baseline, and back.
  const fit = document.getElementById('fit-baseline');
  const whole = rec.u.scales.y.max - rec.u.scales.y.min;
  fit.checked = true;
  fit.dispatchEvent(new Event('change'));
  let blo = Infinity, bhi = -Infinity;
  rec.u.data[0].forEach((x, i) => {
    const v = rec.u.data[3][i];
    if (x >= a && x <= b && v !== null) { blo = Math.min(blo, v); bhi = Math.max(bhi, v); }
  });
  check('the baseline fit shows the baseline', rec.u.scales.y.min < blo && rec.u.scales.y.max > bhi,
        `${rec.u.scales.y.min} ${rec.u.scales.y.max} ${blo} ${bhi}`);
  check('the baseline fit narrows the axis', rec.u.scales.y.max - rec.u.scales.y.min < whole,
        `${rec.u.scales.y.max - rec.u.scales.y.min} ${whole}`);
  fit.checked = false;
  fit.dispatchEvent(new Event('change'));
  check('unfitting restores the axis', rec.u.scales.y.max - rec.u.scales.y.min === whole,
        `${rec.u.scales.y.max - rec.u.scales.y.min} ${whole}`);

  // A double-click shows the whole record in both plots again.
  vel.u.batch(() => vel.u.over.dispatchEvent(new MouseEvent('dblclick', { bubbles: true })));
  vel.refresh(vel.u);
  check('double-click shows the whole record',
        rec.u.scales.x.min === tt[0] && rec.u.scales.x.max === tt[m - 1] &&
        vel.u.scales.x.min === tt[0] && vel.u.scales.x.max === tt[m - 1],
        `${rec.u.scales.x.min} ${rec.u.scales.x.max} ${vel.u.scales.x.min} ${vel.u.scales.x.max}`);

  alternatives_tests(check, r);
  out.push('zoom_ms ' + zoom_ms);
  document.getElementById('test-results').textContent = out.join('\n');
});

// The alternatives: sorting the table, the checkboxes that show lines in
// both overlay plots, and the velocity axis that fits the candidates.
function alternatives_tests(check, r) {
  const table = document.getElementById('alternatives-table');
  const body = table.tBodies[table.tBodies.length - 1];
  const head = name => Array.from(table.tHead.rows[0].cells).findIndex(c => c.textContent.startsWith(name));
  const column = col => Array.from(body.rows).map(row => row.cells[col].dataset.v);
  const numbers = col => column(col).filter(v => v !== '').map(Number);
  const ordered = (v, down) => v.every((x, i) => i === 0 || (down ? v[i - 1] >= x : v[i - 1] <= x));

  // Sorting: by a number column up, then down; the record's row stays on top.
  const dmax = head('dmax');
  const rows = body.rows.length;
  table.tHead.rows[0].cells[dmax].click();
  const up = numbers(dmax);
  check('a click sorts by dmax upwards', ordered(up, false) && up.length > 1, up.join(' '));
  const blanks = column(dmax).map(v => v === '');
  check('values not known sort last', blanks.every((b, i) => !b || blanks.slice(i).every(x => x)), blanks.join(' '));
  table.tHead.rows[0].cells[dmax].click();
  const down = numbers(dmax);
  check('a second click sorts downwards', ordered(down, true), down.join(' '));
  check('sorting keeps every row', body.rows.length === rows, `${body.rows.length} of ${rows}`);
  check('the record stays apart from the sorted rows',
        table.tBodies[0].rows.length === 1 && table.tBodies[0].rows[0].cells[0].textContent === 'record',
        table.tBodies[0].textContent);
  const name = head('name');
  table.tHead.rows[0].cells[name].click();
  const names = Array.from(body.rows).map(row => row.cells[name].textContent);
  check('a click sorts by name', names.every((x, i) => i === 0 || names[i - 1].localeCompare(x) <= 0), names.join(' '));
  const marked = body.querySelectorAll('tr.recommended');
  check('one row is marked recommended', marked.length === 1 && /recommended/.test(marked[0].cells[0].textContent),
        String(marked.length));

  // The checkboxes: each shows or hides its lines in both plots.
  const alt = r.alt, vu = alt.velocity.u, su = alt.spectrum;
  const drawn = (u, k, id) => {
    const c = r.pixel_check(id, u);
    return c.series[k - 1].pixels;
  };
  const shown = l => [].concat(l.vel_k).filter(k => k > 0).every(k => vu.series[k].show) &&
                     [].concat(l.spec_k).every(k => su.series[k].show);
  const hidden = l => [].concat(l.vel_k).filter(k => k > 0).every(k => !vu.series[k].show) &&
                      [].concat(l.spec_k).every(k => !su.series[k].show);
  const box_of = l => alt.boxes.find(b => b.dataset.line === l.key);
  const defaults = alt.lines.filter(l => box_of(l).checked).map(l => l.key);
  check('the record, the run and the recommended one are on at first',
        ['record', String(r.alt_data.run), String(r.alt_data.recommended)].every(k => defaults.includes(k)),
        defaults.join(' '));
  check('what is on at first is drawn', alt.lines.every(l => box_of(l).checked ? shown(l) : hidden(l)), '');
  const off = alt.lines.find(l => !box_of(l).checked && l.vel_k > 0);
  if (off) {
    const box = box_of(off);
    box.click();
    check('ticking a candidate shows it in both plots', box.checked && shown(off), off.label);
    // Alone in the plots, so that curves that coincide with it (near-zero
    // velocities of several good corrections) cannot hide it.
    const others = alt.lines.filter(l => l !== off && box_of(l).checked);
    others.forEach(l => box_of(l).click());
    check('a ticked candidate is drawn in both plots',
          drawn(vu, off.vel_k, 'alt-velocity-plot') >= 20 && drawn(su, off.spec_k, 'alt-spectrum-plot') >= 20,
          `${off.label}: ${drawn(vu, off.vel_k, 'alt-velocity-plot')} ${drawn(su, off.spec_k, 'alt-spectrum-plot')}`);
    others.forEach(l => box_of(l).click());
    box.click();
    check('clearing it hides it in both plots', !box.checked && hidden(off), off.label);
  } else {
    check('a candidate that is off has its velocity in the page', false, 'none');
  }
  const run = alt.lines.find(l => l.key === String(r.alt_data.run));
  box_of(run).click();
  check('clearing the run hides it in both plots', hidden(run), '');
  box_of(run).click();
  check('ticking the run again shows it', shown(run), '');
  const band = alt.lines.find(l => l.key === 'band');
  if (band) {
    check('the band of the searches is drawn in both plots',
          band.vel_k.every(k => drawn(vu, k, 'alt-velocity-plot') >= 20) &&
          band.spec_k.every(k => drawn(su, k, 'alt-spectrum-plot') >= 20), '');
    box_of(band).click();
    check('clearing the band hides both its lines in both plots', hidden(band), '');
    box_of(band).click();
  }

  // The velocity axis: around the candidates, or around every line.
  const fit = document.getElementById('fit-candidates');
  const extent = k => {
    let lo = Infinity, hi = -Infinity;
    vu.data[0].forEach((x, i) => {
      const v = vu.data[k][i];
      if (x >= vu.scales.x.min && x <= vu.scales.x.max && v !== null) { lo = Math.min(lo, v); hi = Math.max(hi, v); }
    });
    return [lo, hi];
  };
  const covers = k => { const [lo, hi] = extent(k); return vu.scales.y.min <= lo && vu.scales.y.max >= hi; };
  const candidates = vu.series.map((s, k) => k).filter(k => k >= 2 && vu.series[k].show);
  check('the velocity axis fits the candidates', fit.checked && candidates.every(covers),
        `${vu.scales.y.min} ${vu.scales.y.max}`);
  fit.checked = false;
  fit.dispatchEvent(new Event('change'));
  check('cleared, the velocity axis holds the record too', covers(1) && candidates.every(covers),
        `${vu.scales.y.min} ${vu.scales.y.max} ${extent(1)}`);
  fit.checked = true;
  fit.dispatchEvent(new Event('change'));
}
