export * from './format';
export * from './icons';
export { Modal, type ModalProps } from './Modal';
export { Notice, type NoticeProps } from './Notice';
export { LoadingCard, type LoadingCardProps } from './LoadingCard';
export { StatusBadge, type StatusBadgeProps } from './StatusBadge';
export { PageHeader, type PageHeaderProps } from './PageHeader';
export { OfflineBanner, type OfflineBannerProps } from './OfflineBanner';
export { STATUS_TABLE, HUE_CLASSES, HUE_DOT_CLASSES, statusStyle, type BadgeHue, type StatusStyle } from './statusTable';
