// What the board decides about each card: its promise (late, today, a day to
// come, or the order's age), its size and quantity, the order of the cards and
// the filters. Pure functions over the cards and "now".
import { formatDateLong, formatThousandths } from '../../core/ui';
import { stepLabel, TEXT } from './labels';
import type { JobCard, ProductionJobStep } from './types';

const DAY_MS = 24 * 60 * 60 * 1000;
const AREA_UNIT = 'متر مربع';

/** The local calendar day of a moment as YYYY-MM-DD. */
export function dayKey(moment: Date): string {
  const pad = (value: number) => String(value).padStart(2, '0');
  return `${moment.getFullYear()}-${pad(moment.getMonth() + 1)}-${pad(moment.getDate())}`;
}

/** The promised day as YYYY-MM-DD (a date-time counts by its first ten characters), or null. */
function promisedDay(card: JobCard): string | null {
  const due = card.dueDate;
  return typeof due === 'string' && /^\d{4}-\d{2}-\d{2}/.test(due) ? due.slice(0, 10) : null;
}

function createdTime(card: JobCard): number {
  const time = card.orderCreatedAt ? Date.parse(card.orderCreatedAt) : NaN;
  return Number.isNaN(time) ? Number.POSITIVE_INFINITY : time;
}

export type PromiseState =
  | { kind: 'late'; text: string }
  | { kind: 'today'; text: string }
  | { kind: 'due'; text: string }
  | { kind: 'age'; text: string }
  | { kind: 'none'; text: string };

/** The card's promise line: "متأخر" once the day is past, "اليوم" on it, else the day; without one, the order's age. */
export function promiseOf(card: JobCard, now: Date): PromiseState {
  const due = promisedDay(card);
  const today = dayKey(now);
  if (due) {
    const shown = formatDateLong(`${due}T00:00:00`);
    if (due < today) return { kind: 'late', text: shown };
    if (due === today) return { kind: 'today', text: shown };
    return { kind: 'due', text: shown };
  }
  const created = createdTime(card);
  if (!Number.isFinite(created)) return { kind: 'none', text: '' };
  const days = Math.max(0, Math.floor((now.getTime() - created) / DAY_MS));
  return { kind: 'age', text: TEXT.age(days) };
}

export function isLate(card: JobCard, now: Date): boolean {
  const due = promisedDay(card);
  return due !== null && due < dayKey(now);
}

/** Promised first, earliest promise first; then the oldest order; the list's own order breaks ties. */
export function sortCards(cards: readonly JobCard[]): JobCard[] {
  return cards
    .map((card, index) => ({ card, index }))
    .sort((a, b) => {
      const dueA = promisedDay(a.card);
      const dueB = promisedDay(b.card);
      if (dueA !== dueB) {
        if (dueA === null) return 1;
        if (dueB === null) return -1;
        return dueA < dueB ? -1 : 1;
      }
      const age = createdTime(a.card) - createdTime(b.card);
      if (age !== 0 && !Number.isNaN(age)) return age;
      return a.index - b.index;
    })
    .map(({ card }) => card);
}

function trimmedQuantity(thousandths: number): string {
  return formatThousandths(thousandths).replace(/\.?0+$/, '');
}

function centimetres(value: number): string {
  return String(Math.round(value * 10) / 10);
}

/** "300×200 سم (6 م²) · الكمية: 2": the size (with the area for area-priced lines) and the quantity. */
export function sizeAndQuantity(card: JobCard): string {
  const parts: string[] = [];
  const width = typeof card.widthCm === 'number' && card.widthCm > 0 ? card.widthCm : null;
  const height = typeof card.heightCm === 'number' && card.heightCm > 0 ? card.heightCm : null;
  if (width !== null && height !== null) {
    const size = `${centimetres(width)}×${centimetres(height)} سم`;
    if (card.defaultUnit === AREA_UNIT) {
      // width × height ÷ 10,000 m², kept in thousandths like every quantity.
      parts.push(`${size} (${trimmedQuantity(Math.round((width * height) / 10))} م²)`);
    } else {
      parts.push(size);
    }
  } else if (width !== null || height !== null) {
    parts.push(`${centimetres((width ?? height) as number)} سم`);
  }
  if (typeof card.quantityScaled === 'number') parts.push(`${TEXT.quantity} ${trimmedQuantity(card.quantityScaled)}`);
  return parts.join(' · ');
}

/** The step in progress of a card, when one of its steps is. */
export function currentStep(card: JobCard): ProductionJobStep | null {
  const steps = Array.isArray(card.steps) ? card.steps : [];
  return (card.current_step_id != null && steps.find((step) => step.step_definition_id === card.current_step_id)) || null;
}

/** The names of the steps in progress on the board, for the step filter, in first-seen order. */
export function stepNames(cards: readonly JobCard[]): string[] {
  const names: string[] = [];
  for (const card of cards) {
    const step = currentStep(card);
    const name = step ? stepLabel(step.step_name) : '';
    if (name && !names.includes(name)) names.push(name);
  }
  return names;
}

export interface BoardFilter {
  /** Only cards whose step in progress has this name; empty for all. */
  step: string;
  lateOnly: boolean;
  hideFinished: boolean;
}

export function filterCards(cards: readonly JobCard[], filter: BoardFilter, now: Date): JobCard[] {
  return cards.filter((card) => {
    if (filter.hideFinished && card.status === 'COMPLETED') return false;
    if (filter.lateOnly && !isLate(card, now)) return false;
    if (filter.step) {
      const step = currentStep(card);
      if (!step || stepLabel(step.step_name) !== filter.step) return false;
    }
    return true;
  });
}
