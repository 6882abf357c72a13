// Every treasury movement of a period as a spreadsheet, from the service's
// one list of them (collections and refunds, expenses, withdrawals, additions).
import { readMovements } from './movementsApi';
import { localDateTimeText, type CsvTable } from '../../core/export';
import { piastresToPounds } from '../../core/ui';

const KINDS: Readonly<Record<string, string>> = {
  COLLECTION: 'تحصيل من طلب',
  REFUND: 'رد مبلغ لعميل',
  EXPENSE: 'مصروف تشغيلي',
  WITHDRAWAL: 'سحب شخصي للمالك',
  ADDITION: 'إضافة يدوية للخزينة',
};

const METHODS: Readonly<Record<string, string>> = {
  CASH: 'نقدي',
  VODAFONE_CASH: 'فودافون كاش',
  INSTAPAY: 'إنستاباي',
  BANK_TRANSFER: 'تحويل بنكي',
};

export const MOVEMENTS_HEADERS = ['التاريخ', 'نوع الحركة', 'طريقة الدفع', 'المبلغ (جنيه)', 'المرجع / البند', 'البيان'];

const FAILED = 'تعذر تحميل حركات الخزينة للتصدير';

export async function movementsTable(token: string, from: string, to: string): Promise<CsvTable> {
  const answer = await readMovements(token, from, to);
  if (answer.kind === 'refused') throw new Error(answer.message || FAILED);
  if (answer.kind !== 'ok') throw new Error(FAILED);
  return {
    fileName: `treasury-${from || 'start'}-${to || 'today'}.csv`,
    headers: MOVEMENTS_HEADERS,
    rows: (answer.data?.items ?? []).map((row) => [
      localDateTimeText(row.date),
      KINDS[row.kind] ?? row.kind,
      METHODS[row.paymentMethod] ?? row.paymentMethod,
      piastresToPounds(row.amountPiastres),
      row.reference,
      row.description,
    ]),
  };
}
