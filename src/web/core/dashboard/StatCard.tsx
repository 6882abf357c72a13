import {
  ArrowDownRightIcon,
  ArrowUpRightIcon,
  CartIcon,
  DollarIcon,
  PackagePlusIcon,
  ReceiptIcon,
  SparklesIcon,
  UserPlusIcon,
  WalletIcon,
  WarningIcon,
  type IconComponent,
} from '../ui/icons';
import type { CardColor, CardIcon } from './types';

export interface StatCardProps {
  title: string;
  value: string;
  icon: CardIcon;
  trend?: string;
  trendDirection?: 'up' | 'down';
  color?: CardColor | (string & {});
  badgeText?: string;
}

const ICONS: Record<CardIcon, IconComponent> = {
  dollar: DollarIcon,
  cart: CartIcon,
  wallet: WalletIcon,
  warning: WarningIcon,
  userPlus: UserPlusIcon,
  receipt: ReceiptIcon,
  packagePlus: PackagePlusIcon,
  sparkles: SparklesIcon,
};

const COLORS: Record<CardColor, { stripe: string; tile: string }> = {
  blue: { stripe: 'border-s-blue-500', tile: 'bg-blue-50 text-blue-600' },
  emerald: { stripe: 'border-s-emerald-500', tile: 'bg-emerald-50 text-emerald-600' },
  amber: { stripe: 'border-s-amber-500', tile: 'bg-amber-50 text-amber-600' },
  rose: { stripe: 'border-s-rose-500', tile: 'bg-rose-50 text-rose-600' },
};

function colorOf(color: StatCardProps['color']): (typeof COLORS)[CardColor] {
  return color && Object.hasOwn(COLORS, color) ? COLORS[color as CardColor] : COLORS.blue;
}

/** One key figure: title, icon tile, large value and a trend line. */
export function StatCard({ title, value, icon, trend, trendDirection = 'up', color = 'blue', badgeText }: StatCardProps) {
  const palette = colorOf(color);
  const Icon = ICONS[icon];
  const up = trendDirection !== 'down';
  const Arrow = up ? ArrowUpRightIcon : ArrowDownRightIcon;
  return (
    <div className={`erp-card erp-card-hover flex min-w-0 flex-col gap-3 border-s-4 p-5 ${palette.stripe}`} data-testid="stat-card">
      <div className="flex items-start justify-between gap-3">
        <p className="line-clamp-2 min-h-10 text-sm leading-5 font-bold text-slate-500" title={title}>
          {title}
        </p>
        <span className={`flex h-10 w-10 shrink-0 items-center justify-center rounded-xl ${palette.tile}`}>
          <Icon />
        </span>
      </div>
      <p className="text-2xl leading-tight font-black break-words text-slate-900" data-testid="stat-value">
        {value}
      </p>
      {trend && (
        <div className="flex flex-wrap items-center gap-2 text-xs">
          <span
            className={`inline-flex items-center gap-1 rounded-md px-2 py-0.5 font-bold ${
              up ? 'bg-emerald-50 text-emerald-700' : 'bg-rose-50 text-rose-700'
            }`}
          >
            <Arrow size="0.875rem" />
            <span data-testid="stat-trend">{trend}</span>
          </span>
          {badgeText && <span className="text-slate-400">{badgeText}</span>}
        </div>
      )}
    </div>
  );
}
