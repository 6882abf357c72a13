// Gathers the figures that the benchmark scripts printed into one table, each
// beside the goal its issue set. A script reports a figure with a line
//   bench-figure|<id>|<value>
// (ids below); the shell's start script is read from its own summary lines.
// Usage: node bench/table.mjs <file holding the scripts' output>
import { readFileSync } from 'node:fs';

const FIGURES = [
  { id: 'shell-start-ratio', label: 'shell start to DOMContentLoaded, no backend / bare web view', unit: '×', goal: '≤ 1.20×', met: (v) => v <= 1.2 },
  { id: 'shell-start-ms', label: 'shell start to DOMContentLoaded, no backend', unit: 'ms', goal: 'reported' },
  { id: 'shell-start-backend-ms', label: 'shell start to DOMContentLoaded, backend launched (spawn and 1.5 s pause of the start-up hook)', unit: 'ms', goal: 'reported' },
  { id: 'shell-start-backend-ratio', label: 'shell start to DOMContentLoaded, backend launched / bare web view', unit: '×', goal: 'reported' },
  { id: 'shell-memory-ratio', label: 'shell process tree memory / bare (RSS)', unit: '×', goal: '≤ 1.10×', met: (v) => v <= 1.1 },
  { id: 'shell-memory-mb', label: 'shell process tree peak RSS', unit: 'MB', goal: 'reported' },
  { id: 'asset-largest-ms', label: 'asset serving, largest asset besides the main bundle (repeat request)', unit: 'ms', goal: '< 5 ms', met: (v) => v < 5 },
  { id: 'asset-largest-ms-first', label: 'asset serving, largest asset besides the main bundle (first request, decodes)', unit: 'ms', goal: '< 5 ms', met: (v) => v < 5 },
  { id: 'asset-bundle-ms', label: 'asset serving, main bundle (repeat request)', unit: 'ms', goal: '< 5 ms', met: (v) => v < 5 },
  { id: 'asset-bundle-ms-first', label: 'asset serving, main bundle (first request, decodes)', unit: 'ms', goal: '< 5 ms', met: (v) => v < 5 },
  { id: 'entry-gzip-kb', label: 'web entry chunk, gzip', unit: 'KB', goal: '< 110 KB', met: (v) => v < 110 },
  { id: 'largest-gzip-kb', label: 'web largest chunk, gzip', unit: 'KB', goal: 'reported' },
  { id: 'live-read-ratio', label: 'apiClient.get answered by the service (stores the answer) / bare fetch', unit: '×', goal: '< 1.30×', met: (v) => v < 1.3 },
  { id: 'cached-read-ratio', label: 'apiClient.get served from the cache (service stopped) / bare fetch', unit: '×', goal: '< 1.30×', met: (v) => v < 1.3 },
  { id: 'production-board-ratio', label: 'production board shown / its requests back to back', unit: '×', goal: '≤ 1.25×', met: (v) => v <= 1.25 },
  { id: 'backend-walk-s', label: "backend: the production board's walk (list, every detail, every job), 1,000 orders", unit: 's', goal: '< 2 s', met: (v) => v < 2 },
  { id: 'backend-p99-ms', label: "backend request latency p99 (the production board's walk)", unit: 'ms', goal: '< 5 ms', met: (v) => v < 5 },
  { id: 'backend-list-p99-ms', label: 'backend order list p99 (1,000 orders)', unit: 'ms', goal: '< 5 ms', met: (v) => v < 5 },
  { id: 'backend-list-median-ms', label: 'backend order list median, quiet', unit: 'ms', goal: 'reported' },
  { id: 'backend-list-flood-median-ms', label: 'backend order list median, login flood', unit: 'ms', goal: 'reported' },
  { id: 'backend-list-flood-p99-ms', label: 'backend order list p99, login flood', unit: 'ms', goal: '< 1000 ms', met: (v) => v < 1000 },
  { id: 'pg-backend-walk-s', label: 'backend walk of every read, on PostgreSQL', unit: 's', goal: 'reported' },
  { id: 'pg-backend-p99-ms', label: 'backend request latency p99 (board walk), on PostgreSQL', unit: 'ms', goal: 'reported' },
  { id: 'pg-backend-list-p99-ms', label: 'backend order list p99 (1,000 orders), on PostgreSQL', unit: 'ms', goal: 'reported' },
  { id: 'pg-backend-list-median-ms', label: 'backend order list median, on PostgreSQL', unit: 'ms', goal: 'reported' },
  { id: 'pg-backend-list-flood-median-ms', label: 'backend order list median, login flood, on PostgreSQL', unit: 'ms', goal: 'reported' },
  { id: 'pg-backend-list-flood-p99-ms', label: 'backend order list p99, login flood, on PostgreSQL', unit: 'ms', goal: 'reported' },
  { id: 'list-wrk-p99-ms', label: 'backend order list p99 under wrk, 1 client', unit: 'ms', goal: '< 5 ms', met: (v) => v < 5 },
  { id: 'list-vs-nginx-median-ratio', label: 'backend order list median / nginx, same bytes', unit: '×', goal: 'reported' },
  { id: 'list-8-client-scaling', label: 'backend order list req/s, 8 clients / 1', unit: '×', goal: '> 1×', met: (v) => v > 1 },
  { id: 'orders-filter-keystroke-ms', label: 'orders search, one keystroke over 1,000 orders (median)', unit: 'ms', goal: '< 16 ms', met: (v) => v < 16 },
  { id: 'orders-filter-changed-ms', label: 'orders search, keystrokes that change the shown orders (median)', unit: 'ms', goal: 'reported' },
  { id: 'orders-filter-keystroke-p95-ms', label: 'orders search, one keystroke over 1,000 orders (p95)', unit: 'ms', goal: 'reported' },
  { id: 'board-first-ratio', label: 'production board visit, first (nothing kept) / orders screen visit', unit: '×', goal: '≤ 2×', met: (v) => v <= 2 },
  { id: 'board-repeat-ratio', label: 'production board visit, repeat (kept, revalidated) / orders screen visit', unit: '×', goal: '≤ 1×', met: (v) => v <= 1 },
  { id: 'login-cut-ms', label: 'login page ready (fonts loaded), network cut, nothing cached', unit: 'ms', goal: 'reported' },
  { id: 'login-cached-ms', label: 'login page ready (fonts loaded), everything cached', unit: 'ms', goal: 'reported' },
  { id: 'signin-shell-ratio', label: 'sign-in to the dashboard with figures, shell window / chromium', unit: '×', goal: '≤ 1.5×', met: (v) => v <= 1.5 },
  { id: 'signin-shell-ms', label: 'sign-in to the dashboard with figures, shell window (WebKitGTK)', unit: 'ms', goal: 'reported' },
  { id: 'signin-chromium-ms', label: 'sign-in to the dashboard with figures, chromium', unit: 'ms', goal: 'reported' },
  { id: 'nginx-8-client-scaling', label: 'nginx same bytes req/s, 8 clients / 1', unit: '×', goal: 'reported' },
  { id: 'windows-installer-mib', label: 'Windows installer (NSIS) size', unit: 'MiB', goal: 'reported' },
  { id: 'windows-backend-exe-mib', label: 'qimo-backend.exe size (static)', unit: 'MiB', goal: 'reported' },
  { id: 'windows-shell-exe-mib', label: 'qimo-erp-desktop.exe size', unit: 'MiB', goal: 'reported' },
  { id: 'linux-backend-mib', label: 'qimo-backend (Linux) size', unit: 'MiB', goal: 'reported' },
  { id: 'windows-backend-start-ms', label: 'service start to first answer, qimo-backend.exe under wine64 (median)', unit: 'ms', goal: 'reported' },
  { id: 'linux-backend-start-ms', label: 'service start to first answer, Linux build (median)', unit: 'ms', goal: 'reported' },
];

// The shell start script's own summary lines.
const SUMMARY_LINES = [
  [/^start ratio shell\/bare: ([\d.]+)/, 'shell-start-ratio'],
  [/^start ratio shell with backend\/bare: ([\d.]+)/, 'shell-start-backend-ratio'],
  [/^shell start to DOMContentLoaded \(no backend\), median of \d+: (\d+) ms/, 'shell-start-ms'],
  [/^shell start to DOMContentLoaded \(backend launched\), median of \d+: (\d+) ms/, 'shell-start-backend-ms'],
  [/^RSS ratio shell\/bare: ([\d.]+)/, 'shell-memory-ratio'],
  [/^peak memory of the process tree: shell RSS (\d+) MB/, 'shell-memory-mb'],
];

export function collect(text) {
  const values = new Map();
  for (const line of text.split('\n')) {
    const marked = /^bench-figure\|([a-z0-9-]+)\|(-?[\d.]+)\s*$/.exec(line.trim());
    if (marked) values.set(marked[1], Number(marked[2]));
    for (const [pattern, id] of SUMMARY_LINES) {
      const match = pattern.exec(line.trim());
      if (match) values.set(id, Number(match[1]));
    }
  }
  return values;
}

// Two decimals (one from 10 up); tiny figures keep two significant digits.
const rounded = (v) => (v !== 0 && Math.abs(v) < 0.01 ? Number(v.toPrecision(2)) : Number(v.toFixed(v < 10 ? 2 : 1)));

export function table(values) {
  const rows = FIGURES.map((figure) => {
    const value = values.get(figure.id);
    const shown = value === undefined ? '—' : `${rounded(value)} ${figure.unit}`;
    const verdict = value === undefined ? 'not measured' : figure.met ? (figure.met(value) ? 'met' : 'MISSED') : '';
    return [figure.label, shown, figure.goal, verdict];
  });
  const header = ['figure', 'value', 'goal', ''];
  const widths = header.map((_, col) => Math.max(...[header, ...rows].map((row) => row[col].length)));
  const format = (row) => row.map((cell, col) => cell.padEnd(widths[col])).join('  ').trimEnd();
  return [format(header), widths.map((w) => '-'.repeat(w)).join('  '), ...rows.map(format)].join('\n');
}

if (import.meta.url === `file://${process.argv[1]}`) {
  console.log(table(collect(readFileSync(process.argv[2], 'utf8'))));
}
