// The dashboard's two charts. This module carries the charting library and is
// loaded only when the dashboard shows, so the entry bundle stays small.
import { Area, AreaChart, Bar, BarChart, CartesianGrid, Cell, ResponsiveContainer, Text, Tooltip, XAxis, YAxis } from 'recharts';
import { CHART_TEXT } from './labels';
import type { SalesPoint, StagePoint } from './types';

const AXIS_TICK = { fontSize: 11, fill: '#64748b', fontWeight: 600 };
const CHART_HEIGHT = 256;

interface TickProps {
  x?: number;
  y?: number;
  payload?: { value?: string | number };
}

// Long stage names break onto a second line instead of running into their neighbours.
function WrappedTick({ x = 0, y = 0, payload }: TickProps) {
  return (
    <Text x={x} y={y + 4} width={72} textAnchor="middle" verticalAnchor="start" {...AXIS_TICK}>
      {String(payload?.value ?? '')}
    </Text>
  );
}

interface TooltipPayload<T> {
  active?: boolean;
  payload?: ReadonlyArray<{ payload?: T }>;
}

function TooltipBox({ title, line }: { title: string; line: string }) {
  return (
    <div className="rounded-lg bg-slate-900 px-3 py-2 text-right text-xs text-white shadow-lg" dir="rtl">
      <p className="mb-1 font-bold">{title}</p>
      <p className="text-slate-200">{line}</p>
    </div>
  );
}

function SalesTooltip({ active, payload }: TooltipPayload<SalesPoint>) {
  const point = active ? payload?.[0]?.payload : undefined;
  if (!point) return null;
  return <TooltipBox title={point.label} line={CHART_TEXT.salesTip(point.value)} />;
}

export function SalesTrendChart({ points }: { points: SalesPoint[] }) {
  return (
    <ResponsiveContainer width="100%" height={CHART_HEIGHT}>
      <AreaChart data={points} margin={{ top: 10, right: 12, left: 0, bottom: 0 }}>
        <defs>
          <linearGradient id="qimoSalesFill" x1="0" y1="0" x2="0" y2="1">
            <stop offset="5%" stopColor="#2563eb" stopOpacity={0.3} />
            <stop offset="95%" stopColor="#2563eb" stopOpacity={0} />
          </linearGradient>
        </defs>
        <CartesianGrid strokeDasharray="3 3" stroke="#f1f5f9" vertical={false} />
        <XAxis
          dataKey="label"
          reversed
          tick={AXIS_TICK}
          axisLine={{ stroke: '#e2e8f0' }}
          tickLine={false}
          interval={0}
          padding={{ left: 16, right: 16 }}
        />
        <YAxis
          orientation="left"
          axisLine={false}
          tickLine={false}
          tick={AXIS_TICK}
          width={44}
          tickFormatter={(value: number) => `${(value / 1000).toFixed(0)}k`}
        />
        <Tooltip content={<SalesTooltip />} />
        <Area type="monotone" dataKey="value" stroke="#2563eb" strokeWidth={3} fill="url(#qimoSalesFill)" isAnimationActive={false} />
      </AreaChart>
    </ResponsiveContainer>
  );
}

function StageTooltip({ active, payload }: TooltipPayload<StagePoint>) {
  const point = active ? payload?.[0]?.payload : undefined;
  if (!point) return null;
  return <TooltipBox title={point.stage} line={CHART_TEXT.stageTip(point.count)} />;
}

export function ProductionStagesChart({ stages }: { stages: readonly StagePoint[] }) {
  return (
    <ResponsiveContainer width="100%" height={CHART_HEIGHT}>
      <BarChart data={[...stages]} margin={{ top: 10, right: 12, left: 0, bottom: 0 }}>
        <CartesianGrid strokeDasharray="3 3" stroke="#f1f5f9" vertical={false} />
        <XAxis dataKey="stage" reversed tick={<WrappedTick />} height={44} axisLine={{ stroke: '#e2e8f0' }} tickLine={false} interval={0} />
        <YAxis orientation="left" axisLine={false} tickLine={false} tick={AXIS_TICK} width={32} allowDecimals={false} />
        <Tooltip content={<StageTooltip />} cursor={{ fill: '#f8fafc' }} />
        <Bar dataKey="count" radius={[6, 6, 0, 0]} isAnimationActive={false}>
          {stages.map((entry) => (
            <Cell key={entry.stage} fill={entry.color} />
          ))}
        </Bar>
      </BarChart>
    </ResponsiveContainer>
  );
}
