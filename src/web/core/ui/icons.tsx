// The outline icons of the interface, imported one by one so that only the
// drawings in use reach the bundle. All are 24-unit squares with round 2-unit
// strokes in the current text colour.
import type { ComponentType, SVGProps } from 'react';
import ArrowDownRight from 'lucide-react/icons/arrow-down-right';
import ArrowUpRight from 'lucide-react/icons/arrow-up-right';
import Ban from 'lucide-react/icons/ban';
import Banknote from 'lucide-react/icons/banknote';
import Box from 'lucide-react/icons/box';
import ChartColumn from 'lucide-react/icons/chart-column';
import CircleDollarSign from 'lucide-react/icons/circle-dollar-sign';
import Cog from 'lucide-react/icons/cog';
import DollarSign from 'lucide-react/icons/dollar-sign';
import Factory from 'lucide-react/icons/factory';
import Layers from 'lucide-react/icons/layers';
import LayoutGrid from 'lucide-react/icons/layout-grid';
import LogOut from 'lucide-react/icons/log-out';
import PackageCheck from 'lucide-react/icons/package-check';
import PackagePlus from 'lucide-react/icons/package-plus';
import Plus from 'lucide-react/icons/plus';
import Printer from 'lucide-react/icons/printer';
import Receipt from 'lucide-react/icons/receipt';
import ShieldCheck from 'lucide-react/icons/shield-check';
import ShoppingBag from 'lucide-react/icons/shopping-bag';
import ShoppingCart from 'lucide-react/icons/shopping-cart';
import Sparkles from 'lucide-react/icons/sparkles';
import Trash2 from 'lucide-react/icons/trash-2';
import TrendingUp from 'lucide-react/icons/trending-up';
import TriangleAlert from 'lucide-react/icons/triangle-alert';
import UserPlus from 'lucide-react/icons/user-plus';
import Users from 'lucide-react/icons/users';
import Wallet from 'lucide-react/icons/wallet';
import X from 'lucide-react/icons/x';

export interface IconProps extends Omit<SVGProps<SVGSVGElement>, 'ref'> {
  size?: number | string;
  strokeWidth?: number | string;
}

export type IconComponent = ComponentType<IconProps>;

type LucideDrawing = ComponentType<IconProps & { absoluteStrokeWidth?: boolean }>;

function outline(Drawing: LucideDrawing, defaultSize: string, defaultStroke = 2): IconComponent {
  function Icon({ size = defaultSize, strokeWidth = defaultStroke, ...rest }: IconProps) {
    return <Drawing size={size} strokeWidth={strokeWidth} aria-hidden="true" {...rest} />;
  }
  Icon.displayName = `${Drawing.displayName ?? 'Outline'}Icon`;
  return Icon;
}

const NAV = '1.25rem';
const SMALL = '1rem';

// Navigation entries.
export const DashboardIcon = outline(LayoutGrid, NAV);
export const CustomersIcon = outline(Users, NAV);
export const OrdersIcon = outline(Box, NAV);
export const ProductionIcon = outline(Cog, NAV);
export const InventoryIcon = outline(Layers, NAV);
export const FinancesIcon = outline(CircleDollarSign, NAV);
export const ReportsIcon = outline(ChartColumn, NAV);
export const AdminIcon = outline(ShieldCheck, NAV);

// Actions.
export const PlusIcon = outline(Plus, SMALL, 2.5);
export const LogoutIcon = outline(LogOut, SMALL);
export const CloseIcon = outline(X, SMALL);

// Dashboard and shared figures.
export const DollarIcon = outline(DollarSign, NAV);
export const CartIcon = outline(ShoppingCart, NAV);
export const WalletIcon = outline(Wallet, NAV);
export const WarningIcon = outline(TriangleAlert, NAV);
export const UserPlusIcon = outline(UserPlus, NAV);
export const ReceiptIcon = outline(Receipt, NAV);
export const PackagePlusIcon = outline(PackagePlus, NAV);
export const SparklesIcon = outline(Sparkles, NAV);
export const TrendingUpIcon = outline(TrendingUp, NAV);
export const FactoryIcon = outline(Factory, NAV);
export const ShoppingBagIcon = outline(ShoppingBag, NAV);
export const ArrowUpRightIcon = outline(ArrowUpRight, SMALL);
export const ArrowDownRightIcon = outline(ArrowDownRight, SMALL);

// Row actions of the orders table.
export const PrintIcon = outline(Printer, SMALL);
export const CollectIcon = outline(Banknote, SMALL);
export const DeliverIcon = outline(PackageCheck, SMALL);
export const CancelIcon = outline(Ban, SMALL);
export const TrashIcon = outline(Trash2, SMALL);
