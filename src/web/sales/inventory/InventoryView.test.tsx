import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { apiClient } from '../../core/api';
import { localStore } from '../../core/store';
import { fakeService, ok, refused, type FakeService } from '../../test/fakeService';
import { InventoryView } from './InventoryView';

const MATERIALS = [
  {
    id: 'm1',
    name: 'فليكس بانر 510 جرام',
    category_name: 'خامات الطباعة',
    unit_of_measure: 'SQM',
    current_quantity_scaled: 125500,
    latest_purchase_price_piastres: 4550,
    minimum_stock_threshold_scaled: 20000,
  },
  {
    id: 'm2',
    name: 'مسامير تثبيت',
    unit_of_measure: 'PIECE',
    current_quantity_scaled: 500,
    latest_purchase_price_piastres: 25,
    minimum_stock_threshold_scaled: 500,
  },
  {
    id: 'm3',
    name: 'أكريليك شفاف',
    unit_of_measure: 'SQUARE_METER',
    current_quantity_scaled: 1,
    latest_purchase_price_piastres: 0,
    minimum_stock_threshold_scaled: 0,
  },
];

const WORKFLOWS = [
  { id: 'w1', name: 'مسار البانر', product_type: 'BANNER', steps: [] },
  { id: 'w2', name: 'مسار الليزر', product_type: 'LASER' },
];

const PRODUCTS = [
  { id: 'p1', name: 'بانر فليكس', code: 'BANNER', workflow_id: 'w1', workflow_name: 'مسار البانر', default_unit: 'متر مربع', is_active: 1 },
  { id: 'p2', name: 'درع أكريليك', workflow_id: null, is_active: 0 },
];

let service: FakeService;

function serveCatalogue(materials: unknown = { items: MATERIALS }, products: unknown = PRODUCTS, workflows: unknown = WORKFLOWS) {
  service.on('GET /api/v1/inventory/materials', ok(materials));
  service.on('GET /api/v1/products?includeInactive=true', ok(products));
  service.on('GET /api/v1/workflows', ok(workflows));
}

beforeEach(async () => {
  service = fakeService();
  // Every test starts without cached reads.
  for (const path of ['/api/v1/inventory/materials', '/api/v1/products?includeInactive=true', '/api/v1/workflows', '/api/v1/products']) {
    await apiClient.invalidateCache(path);
  }
  serveCatalogue();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

async function showInventory() {
  render(<InventoryView token="tok-9" />);
  await screen.findByRole('tab', { name: /الخامات والمخزون/ });
}

async function openProductsTab() {
  await showInventory();
  await userEvent.setup({ delay: null }).click(screen.getByRole('tab', { name: /المنتجات والخدمات/ }));
}

function row(name: string) {
  const tr = screen.getByText(name).closest('tr');
  if (!tr) throw new Error(`no row for ${name}`);
  return tr as HTMLElement;
}

const cells = (tr: HTMLElement) => Array.from(tr.querySelectorAll('td')).map((td) => td.textContent);

describe('InventoryView loading', () => {
  it('reads the three lists at once and shows the materials with units, amounts and the low flag', async () => {
    await showInventory();
    const reads = service.requests.map((r) => r.path).sort();
    expect(reads).toEqual(['/api/v1/inventory/materials', '/api/v1/products?includeInactive=true', '/api/v1/workflows']);
    expect(service.maxInFlight()).toBe(3);

    expect(screen.getByRole('tab', { name: /الخامات والمخزون/ }).textContent).toContain('3');
    expect(screen.getByRole('tab', { name: /المنتجات والخدمات/ }).textContent).toContain('2');

    expect(cells(row('فليكس بانر 510 جرام'))).toEqual([
      'فليكس بانر 510 جرام',
      'خامات الطباعة',
      'متر مربع',
      '125.500 متر مربع',
      '45.50 جم',
      '20.000',
      'متوفر بالورشة',
    ]);
    // Equal to the threshold counts as low.
    expect(cells(row('مسامير تثبيت'))).toEqual(['مسامير تثبيت', 'خامات وألواح', 'قطعة', '0.500 قطعة', '0.25 جم', '0.500', 'منخفض بالمخزن']);
    expect(row('مسامير تثبيت').dataset.lowStock).toBe('true');
    // A code outside the list's table shows as it is; 0.001 over a 0 threshold is not low.
    expect(cells(row('أكريليك شفاف'))).toEqual([
      'أكريليك شفاف',
      'خامات وألواح',
      'SQUARE_METER',
      '0.001 SQUARE_METER',
      '0.00 جم',
      '0.000',
      'متوفر بالورشة',
    ]);
    expect(screen.queryByText('وضع العمل بدون اتصال — يتم عرض الكتالوج المخزن محلياً بالذاكرة')).toBeNull();
  });

  it('shows products with code, workflow, unit and state, and keeps lists across tabs', async () => {
    serveCatalogue(MATERIALS); // materials as a bare array
    await openProductsTab();
    expect(screen.getByRole('heading', { name: 'كتالوج المنتجات والخدمات ومسارات الإنتاج' })).toBeTruthy();
    expect(cells(row('بانر فليكس'))).toEqual([
      'بانر فليكس(BANNER)',
      '⚙ مسار البانر',
      'متر مربع',
      '—',
      'نشط بالكتالوج',
      '✏️ تعديل🚫 تعطيل🗑️ حذف',
    ]);
    expect(cells(row('درع أكريليك'))).toEqual(['درع أكريليك', 'بدون مسار مخصص', 'قطعة', '—', 'معطل', '✏️ تعديل✅ تفعيل🗑️ حذف']);
    expect(row('درع أكريليك').className).toContain('opacity-60');

    await userEvent.setup({ delay: null }).click(screen.getByRole('tab', { name: /الخامات والمخزون/ }));
    expect(screen.getByText('مسامير تثبيت')).toBeTruthy();
    expect(service.requests).toHaveLength(3);
  });

  it('keeps the empty lists, logs and shows the failure when a read fails with nothing cached', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    service.on('GET /api/v1/workflows', refused(403, 'غير مصرح'));
    await showInventory();
    expect(screen.getByText('لا توجد خامات مسجلة في المخزون حتى الآن')).toBeTruthy();
    expect(errors).toHaveBeenCalledWith('[InventoryView] Load error:', expect.anything());
    expect(screen.getByTestId('load-failure').textContent).toContain('تعذر تحميل المخزون والمنتجات');
  });

  it.each([
    ['materials', 'GET /api/v1/inventory/materials', true],
    ['products', 'GET /api/v1/products?includeInactive=true', true],
    ['workflows', 'GET /api/v1/workflows', false],
  ])('with %s from the local copy the offline banner shows: %s', async (_, route, banner) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'log').mockImplementation(() => {});
    await showInventory(); // fills the cache
    cleanup();
    service.on(route, 'unreachable');
    await showInventory();
    expect(screen.getByText('مسامير تثبيت')).toBeTruthy();
    expect(screen.queryByText('وضع العمل بدون اتصال — يتم عرض الكتالوج المخزن محلياً بالذاكرة') !== null).toBe(banner);
  });
});

describe('InventoryView materials', () => {
  it('adds a material, then keeps unit, price and threshold for the next one', async () => {
    const user = userEvent.setup({ delay: null });
    await showInventory();
    service.on('POST /api/v1/inventory/materials', ok({ id: 'm4' }));

    await user.click(screen.getByRole('button', { name: 'إضافة خامة جديدة' }));
    const dialog = screen.getByRole('dialog', { name: 'إضافة خامة جديدة للكتالوج' });
    await user.type(within(dialog).getByLabelText('اسم الخامة / الصنف *'), 'ثوب بانر');
    await user.selectOptions(within(dialog).getByLabelText('وحدة القياس *'), 'SQUARE_METER');
    await user.clear(within(dialog).getByLabelText('آخر سعر شراء (جم) *'));
    await user.type(within(dialog).getByLabelText('آخر سعر شراء (جم) *'), '45.5');
    await user.clear(within(dialog).getByLabelText('الكمية المستلمة الأولية'));
    await user.type(within(dialog).getByLabelText('الكمية المستلمة الأولية'), '100');
    await user.clear(within(dialog).getByLabelText('حد التنبيه (حد الطلب)'));
    await user.type(within(dialog).getByLabelText('حد التنبيه (حد الطلب)'), '150');
    await user.type(within(dialog).getByLabelText('اسم المورد (اختياري)'), '   ');
    await user.click(within(dialog).getByRole('button', { name: 'حفظ وإضافة للمخزون' }));

    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const [post] = service.writes();
    expect(post?.headers['authorization']).toBe('Bearer tok-9');
    expect(post?.body).toEqual({
      name: 'ثوب بانر',
      categoryId: '018f3a5b-7c1d-7200-8001-000000000001',
      unitOfMeasure: 'SQUARE_METER',
      latestPurchasePrice: '45.5',
      initialQuantity: 100,
      supplierName: null,
      minimumStockThreshold: 150,
    });
    await waitFor(() => expect(service.requests.filter((r) => r.path === '/api/v1/workflows')).toHaveLength(2));

    await user.click(await screen.findByRole('button', { name: 'إضافة خامة جديدة' }));
    const again = screen.getByRole('dialog');
    expect(within(again).getByLabelText('اسم الخامة / الصنف *')).toHaveProperty('value', '');
    expect(within(again).getByLabelText('وحدة القياس *')).toHaveProperty('value', 'SQUARE_METER');
    expect(within(again).getByLabelText('آخر سعر شراء (جم) *')).toHaveProperty('value', '45.5');
    expect(within(again).getByLabelText('الكمية المستلمة الأولية')).toHaveProperty('value', '0');
    expect(within(again).getByLabelText('حد التنبيه (حد الطلب)')).toHaveProperty('value', '150');
  });

  it.each([
    ['refused with a message', refused(400, 'اسم الخامة مسجل من قبل'), '⚠ اسم الخامة مسجل من قبل'],
    ['refused without one', refused(), '⚠ حدث خطأ أثناء الحفظ'],
    ['unreachable', 'unreachable' as const, '⚠ لا يوجد اتصال بالشبكة'],
    ['answered with no JSON', { text: 'oops', status: 500 }, '⚠ لا يوجد اتصال بالشبكة'],
  ])('a save %s keeps the dialog and its entries', async (_, answer, text) => {
    const user = userEvent.setup({ delay: null });
    await showInventory();
    service.on('POST /api/v1/inventory/materials', answer);
    await user.click(screen.getByRole('button', { name: 'إضافة خامة جديدة' }));
    await user.type(screen.getByLabelText('اسم الخامة / الصنف *'), 'ثوب بانر');
    await user.click(screen.getByRole('button', { name: 'حفظ وإضافة للمخزون' }));
    await screen.findByText(text);
    expect(screen.getByLabelText('اسم الخامة / الصنف *')).toHaveProperty('value', 'ثوب بانر');
  });
});

describe('InventoryView products', () => {
  it('adds a product preset to the first workflow and drops the cached catalogue', async () => {
    const user = userEvent.setup({ delay: null });
    await localStore.setCachedQuery('products', [{ id: 'stale' }]);
    await openProductsTab();
    service.on('POST /api/v1/products', ok({ id: 'p3' }));

    await user.click(screen.getByRole('button', { name: 'إضافة منتج/خدمة جديدة' }));
    const dialog = screen.getByRole('dialog', { name: 'إضافة منتج / خدمة جديدة' });
    expect(within(dialog).getByLabelText('مسار الإنتاج المرتبط بالورشة *')).toHaveProperty('value', 'w1');
    expect(within(dialog).getByRole('option', { name: '⚙ مسار الليزر (LASER)' })).toBeTruthy();
    await user.type(within(dialog).getByLabelText('اسم المنتج / الخدمة *'), 'كروت شخصية');
    await user.click(within(dialog).getByRole('button', { name: 'إضافة المنتج' }));

    await screen.findByText('✓ تم إضافة المنتج الجديد بنجاح');
    expect(service.writes()[0]?.body).toEqual({ name: 'كروت شخصية', workflow_id: 'w1', default_unit: 'قطعة', code: '', default_price: '' });
    // The cached catalogue is dropped before the lists are read again.
    await waitFor(() => expect(service.requests.filter((r) => r.path === '/api/v1/workflows')).toHaveLength(2));
    expect(await localStore.getCachedQuery('products')).toBeNull();
  });

  it('sends the code and the default price typed with Arabic digits, and edits them back', async () => {
    const user = userEvent.setup({ delay: null });
    await openProductsTab();
    service.on('POST /api/v1/products', ok({ id: 'p3' }));
    await user.click(screen.getByRole('button', { name: 'إضافة منتج/خدمة جديدة' }));
    const dialog = screen.getByRole('dialog', { name: 'إضافة منتج / خدمة جديدة' });
    await user.type(within(dialog).getByLabelText('اسم المنتج / الخدمة *'), 'رول أب');
    await user.type(within(dialog).getByLabelText('رمز المنتج (اختياري)'), ' RU-١ ');
    await user.type(within(dialog).getByLabelText('سعر البيع الافتراضي (جم)'), '١٥٠٫٥');
    await user.click(within(dialog).getByRole('button', { name: 'إضافة المنتج' }));
    await screen.findByText('✓ تم إضافة المنتج الجديد بنجاح');
    expect(service.writes()[0]?.body).toMatchObject({ code: 'RU-1', default_price: '150.5' });
  });

  it('presets no workflow when there are none', async () => {
    const user = userEvent.setup({ delay: null });
    serveCatalogue({ items: [] }, [], []);
    service.on('POST /api/v1/products', ok({ id: 'p3' }));
    await openProductsTab();
    expect(screen.getByText('لا توجد منتجات أو خدمات معرفة في النظام حتى الآن')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'إضافة منتج/خدمة جديدة' }));
    await user.type(screen.getByLabelText('اسم المنتج / الخدمة *'), 'خدمة تصميم');
    await user.click(screen.getByRole('button', { name: 'إضافة المنتج' }));
    await screen.findByText('✓ تم إضافة المنتج الجديد بنجاح');
    expect(service.writes()[0]?.body).toEqual({ name: 'خدمة تصميم', workflow_id: null, default_unit: 'قطعة', code: '', default_price: '' });
  });

  it('edits a product without a default unit as "قطعة" and shows a refusal in the dialog and the banner', async () => {
    const user = userEvent.setup({ delay: null });
    await openProductsTab();
    service.on('PATCH /api/v1/products/p2', refused(400, 'الاسم مستخدم'));

    await user.click(within(row('درع أكريليك')).getByRole('button', { name: '✏️ تعديل' }));
    const dialog = screen.getByRole('dialog', { name: 'تعديل بيانات المنتج / الخدمة' });
    expect(within(dialog).getByLabelText('مسار الإنتاج المرتبط بالورشة *')).toHaveProperty('value', '');
    expect(within(dialog).getByLabelText('وحدة القياس الافتراضية *')).toHaveProperty('value', 'قطعة');
    await user.click(within(dialog).getByRole('button', { name: 'حفظ التعديلات' }));

    expect(await screen.findAllByText('⚠ الاسم مستخدم')).toHaveLength(2);
    expect(service.writes()[0]?.body).toEqual({
      name: 'درع أكريليك',
      workflow_id: null,
      default_unit: 'قطعة',
      code: '',
      default_price: '',
    });

    service.on('PATCH /api/v1/products/p2', ok({}));
    await user.click(within(dialog).getByRole('button', { name: 'حفظ التعديلات' }));
    await screen.findByText('✓ تم تعديل المنتج بنجاح');
    expect(screen.queryByText('⚠ الاسم مستخدم')).toBeNull();
  });

  it('switches a product off with is_active alone and says so', async () => {
    await openProductsTab();
    service.on('PATCH /api/v1/products/p1', ok({}));
    await userEvent.setup({ delay: null }).click(within(row('بانر فليكس')).getByRole('button', { name: '🚫 تعطيل' }));
    await screen.findByText('✓ تم تعطيل المنتج "بانر فليكس" بنجاح');
    expect(service.writes()[0]?.body).toEqual({ is_active: false });
  });

  it.each([
    ['refused', refused(), '⚠ فشل تغيير حالة المنتج'],
    ['unreachable', 'unreachable' as const, '⚠ حدث خطأ في الاتصال بالخادم'],
  ])('a switch %s shows the red banner', async (_, answer, text) => {
    await openProductsTab();
    service.on('PATCH /api/v1/products/p2', answer);
    await userEvent.setup({ delay: null }).click(within(row('درع أكريليك')).getByRole('button', { name: '✅ تفعيل' }));
    await screen.findByText(text);
    expect(service.writes()[0]?.body).toEqual({ is_active: true });
  });

  it('deletes only after the confirmation, without a body', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    await openProductsTab();
    service.on('DELETE /api/v1/products/p1', ok({ message: 'تم حذف المنتج وأرشفة طلباته' }));

    await userEvent.setup({ delay: null }).click(within(row('بانر فليكس')).getByRole('button', { name: '🗑️ حذف' }));
    expect(confirm).toHaveBeenCalledWith('هل أنت تأكد من إرادة حذف المنتج "بانر فليكس"؟');
    expect(service.writes()).toHaveLength(0);

    confirm.mockReturnValue(true);
    await userEvent.setup({ delay: null }).click(within(row('بانر فليكس')).getByRole('button', { name: '🗑️ حذف' }));
    await screen.findByText('✓ تم حذف المنتج وأرشفة طلباته');
    const [del] = service.writes();
    expect(del?.body).toBeUndefined();
    expect(del?.headers['content-type']).toBeUndefined();
  });
});
