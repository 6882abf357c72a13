import type { ReactNode } from 'react';
import type { IconComponent } from '../ui/icons';

interface CardHeadingProps {
  icon: IconComponent;
  iconClass: string;
  title: string;
  caption: string;
  /** On the far side: a tag or a link. */
  aside?: ReactNode;
}

/** The heading row shared by the dashboard's panels. */
export function CardHeading({ icon: Icon, iconClass, title, caption, aside }: CardHeadingProps) {
  return (
    <div className="mb-5 flex flex-wrap items-start justify-between gap-3">
      <div className="min-w-0">
        <h3 className="flex items-center gap-2 text-base font-black text-slate-900">
          <Icon className={iconClass} />
          <span>{title}</span>
        </h3>
        <p className="mt-1 text-xs text-slate-500">{caption}</p>
      </div>
      {aside}
    </div>
  );
}
