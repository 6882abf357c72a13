import { useCallback, useEffect, useRef, useState, type FormEvent, type ReactNode } from 'react';
import type { DirectResult } from '../../core/api';
import {
  formatPiastres,
  formatThousandths,
  FormError,
  LoadingCard,
  Modal,
  Notice,
  NumericInput,
  OfflineBanner,
  PageHeader,
  piastresToPounds,
  PlusIcon,
  toWesternDigits,
} from '../../core/ui';
import type { Workflow } from '../production/types';
import { deleteConfirmation, isActiveProduct, isLowStock, materialCreateBody, switchNotice, type MaterialDraft } from './catalogue';
import { createMaterial, deleteProduct, dropCachedActiveProducts, loadCatalogue, saveProduct, setProductActive } from './inventoryApi';
import { DEFAULT_SALE_UNIT, MATERIAL_UNIT_CHOICES, materialUnitLabel, SALE_UNIT_CHOICES } from './labels';
import type { Material, Product } from './types';

export interface InventoryViewProps {
  token: string;
}

type Tab = 'materials' | 'products';

const HEADERS: Record<Tab, { title: string; subtitle: string; action: string }> = {
  materials: {
    title: 'كتالوج خامات ومواد الورشة',
    subtitle: 'تتبع الكميات، التكلفة، وأسعار الشراء للخامات (خشب MDF، بانر، استيكر، أكريليك)',
    action: 'إضافة خامة جديدة',
  },
  products: {
    title: 'كتالوج المنتجات والخدمات ومسارات الإنتاج',
    subtitle: 'إدارة المنتجات والخدمات المباعة وربطها التلقائي بمسارات ورشة الإنتاج',
    action: 'إضافة منتج/خدمة جديدة',
  },
};

const TEXT = {
  loading: 'جاري تحميل المخزون والمنتجات...',
  offline: 'وضع العمل بدون اتصال — يتم عرض الكتالوج المخزن محلياً بالذاكرة',
  noMaterials: 'لا توجد خامات مسجلة في المخزون حتى الآن',
  noProducts: 'لا توجد منتجات أو خدمات معرفة في النظام حتى الآن',
  defaultCategory: 'خامات وألواح',
  noWorkflow: 'بدون مسار مخصص',
  saving: 'جاري الحفظ...',
  materialRefused: 'حدث خطأ أثناء الحفظ',
  materialUnreachable: 'لا يوجد اتصال بالشبكة',
  productSaveRefused: 'فشل حفظ بيانات المنتج',
  productSwitchRefused: 'فشل تغيير حالة المنتج',
  productDeleteRefused: 'فشل حذف المنتج',
  productUnreachable: 'حدث خطأ في الاتصال بالخادم',
  productAdded: '✓ تم إضافة المنتج الجديد بنجاح',
  productEdited: '✓ تم تعديل المنتج بنجاح',
  productDeleted: 'تم حذف المنتج بنجاح',
} as const;

const EMPTY_MATERIAL: MaterialDraft = {
  name: '',
  unit: 'PIECE',
  price: '250.00',
  initialQuantity: '0',
  supplier: '',
  threshold: '0',
};

interface ProductDraft {
  editing: Product | null;
  name: string;
  workflowId: string;
  defaultUnit: string;
  code: string;
  /** Pounds as typed. */
  price: string;
}

/** The product error a failed product call leaves: the service's word, or the screen's own. */
function productFailure(result: DirectResult<unknown>, refusedText: string): string {
  if (result.kind === 'refused') return result.message || refusedText;
  return TEXT.productUnreachable;
}

/** Raw materials with their stock, and the catalogue of products with their workflows. */
export function InventoryView({ token }: InventoryViewProps) {
  const [tab, setTab] = useState<Tab>('materials');
  const [materials, setMaterials] = useState<Material[]>([]);
  const [products, setProducts] = useState<Product[]>([]);
  const [workflows, setWorkflows] = useState<Workflow[]>([]);
  const [loading, setLoading] = useState(true);
  const [offline, setOffline] = useState(false);

  const [materialOpen, setMaterialOpen] = useState(false);
  const [material, setMaterial] = useState<MaterialDraft>(EMPTY_MATERIAL);
  const [materialError, setMaterialError] = useState('');

  const [productOpen, setProductOpen] = useState(false);
  const [product, setProduct] = useState<ProductDraft>({
    editing: null,
    name: '',
    workflowId: '',
    defaultUnit: DEFAULT_SALE_UNIT,
    code: '',
    price: '',
  });
  const [productError, setProductError] = useState('');

  const [saving, setSaving] = useState(false);
  const [notice, setNotice] = useState('');

  const loadSeq = useRef(0);

  const refresh = useCallback(async () => {
    const seq = ++loadSeq.current;
    setLoading(true);
    try {
      const lists = await loadCatalogue(token);
      if (seq !== loadSeq.current) return;
      if (lists.materials) setMaterials(lists.materials);
      if (lists.products) setProducts(lists.products);
      if (lists.workflows) setWorkflows(lists.workflows);
      setOffline(lists.offline);
    } catch (error) {
      console.error('[InventoryView] Load error:', error);
    }
    if (seq === loadSeq.current) setLoading(false);
  }, [token]);

  useEffect(() => {
    void refresh();
    return () => {
      loadSeq.current += 1;
    };
  }, [refresh]);

  async function afterProductChange(successNotice: string) {
    setNotice(successNotice);
    await dropCachedActiveProducts();
    await refresh();
  }

  function updateMaterial(field: keyof MaterialDraft, value: string) {
    setMaterial((draft) => ({ ...draft, [field]: value }));
  }

  async function handleMaterialSubmit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (saving) return;
    setSaving(true);
    setMaterialError('');
    try {
      const result = await createMaterial(token, materialCreateBody(material));
      if (result.kind === 'ok') {
        setMaterialOpen(false);
        // Unit, price and threshold stay for the next material of the same kind.
        setMaterial((draft) => ({ ...draft, name: '', supplier: '', initialQuantity: '0' }));
        setMaterialError('');
        void refresh();
      } else if (result.kind === 'refused') {
        setMaterialError(result.message || TEXT.materialRefused);
      } else {
        setMaterialError(TEXT.materialUnreachable);
      }
    } finally {
      setSaving(false);
    }
  }

  function openNewProduct() {
    setProduct({ editing: null, name: '', workflowId: workflows[0]?.id ?? '', defaultUnit: DEFAULT_SALE_UNIT, code: '', price: '' });
    setProductError('');
    setProductOpen(true);
  }

  function openEditProduct(target: Product) {
    setProduct({
      editing: target,
      name: target.name,
      workflowId: target.workflow_id ?? '',
      defaultUnit: target.default_unit || DEFAULT_SALE_UNIT,
      code: target.code ?? '',
      price: typeof target.default_price_piastres === 'number' ? piastresToPounds(target.default_price_piastres) : '',
    });
    setProductError('');
    setProductOpen(true);
  }

  async function handleProductSubmit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (saving) return;
    setSaving(true);
    setProductError('');
    setNotice('');
    try {
      const editing = product.editing;
      const result = await saveProduct(token, editing ? editing.id : null, {
        name: product.name,
        workflow_id: product.workflowId === '' ? null : product.workflowId,
        default_unit: product.defaultUnit,
        code: product.code.trim(),
        default_price: product.price.trim(),
      });
      if (result.kind === 'ok') {
        setProductOpen(false);
        await afterProductChange(editing ? TEXT.productEdited : TEXT.productAdded);
      } else {
        setProductError(productFailure(result, TEXT.productSaveRefused));
      }
    } finally {
      setSaving(false);
    }
  }

  async function handleSwitch(target: Product) {
    setProductError('');
    setNotice('');
    const result = await setProductActive(token, target.id, !isActiveProduct(target));
    if (result.kind === 'ok') await afterProductChange(switchNotice(target));
    else setProductError(productFailure(result, TEXT.productSwitchRefused));
  }

  async function handleDelete(target: Product) {
    if (!window.confirm(deleteConfirmation(target))) return;
    setProductError('');
    setNotice('');
    const result = await deleteProduct(token, target.id);
    if (result.kind === 'ok') await afterProductChange(`✓ ${result.data?.message || TEXT.productDeleted}`);
    else setProductError(productFailure(result, TEXT.productDeleteRefused));
  }

  if (loading) return <LoadingCard text={TEXT.loading} />;

  const header = HEADERS[tab];

  return (
    <div className="space-y-6">
      <PageHeader
        title={header.title}
        subtitle={header.subtitle}
        actionLabel={header.action}
        actionIcon={PlusIcon}
        onAction={tab === 'materials' ? () => setMaterialOpen(true) : openNewProduct}
      />

      {offline && <OfflineBanner text={TEXT.offline} />}

      <div className="flex flex-wrap gap-2" role="tablist">
        <TabButton current={tab === 'materials'} onClick={() => setTab('materials')} label="📦 الخامات والمخزون" count={materials.length} />
        <TabButton current={tab === 'products'} onClick={() => setTab('products')} label="🏷️ المنتجات والخدمات" count={products.length} />
      </div>

      <Notice kind="success" message={notice} onDismiss={() => setNotice('')} />
      <Notice kind="error" message={productError && `⚠ ${productError}`} onDismiss={() => setProductError('')} />

      {tab === 'materials' ? (
        <MaterialsTable materials={materials} />
      ) : (
        <ProductsTable products={products} onEdit={openEditProduct} onSwitch={handleSwitch} onDelete={handleDelete} />
      )}

      <Modal open={materialOpen} title="إضافة خامة جديدة للكتالوج" onClose={() => setMaterialOpen(false)}>
        <form onSubmit={handleMaterialSubmit} className="space-y-4">
          <Field label="اسم الخامة / الصنف *" id="material-name">
            <input
              id="material-name"
              className="form-input"
              required
              value={material.name}
              onChange={(e) => updateMaterial('name', e.target.value)}
              placeholder="مثال: لوح MDF 3 مم / ثوب بانر فليكس"
            />
          </Field>
          <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
            <Field label="وحدة القياس *" id="material-unit">
              <select
                id="material-unit"
                className="form-input"
                value={material.unit}
                onChange={(e) => updateMaterial('unit', e.target.value)}
              >
                {MATERIAL_UNIT_CHOICES.map((unit) => (
                  <option key={unit.code} value={unit.code}>
                    {unit.text}
                  </option>
                ))}
              </select>
            </Field>
            <Field label="آخر سعر شراء (جم) *" id="material-price">
              <NumericInput
                id="material-price"
                required
                value={material.price}
                onChange={(text) => updateMaterial('price', text)}
                placeholder="250.00"
              />
            </Field>
            <Field label="الكمية المستلمة الأولية" id="material-quantity" hint="ستُضاف فوراً لرصيد المخزون">
              <NumericInput
                id="material-quantity"
                value={material.initialQuantity}
                onChange={(text) => updateMaterial('initialQuantity', text)}
                placeholder="0"
              />
            </Field>
            <Field label="حد التنبيه (حد الطلب)" id="material-threshold">
              <NumericInput
                id="material-threshold"
                value={material.threshold}
                onChange={(text) => updateMaterial('threshold', text)}
                placeholder="0"
              />
            </Field>
          </div>
          <Field label="اسم المورد (اختياري)" id="material-supplier">
            <input
              id="material-supplier"
              className="form-input"
              value={material.supplier}
              onChange={(e) => updateMaterial('supplier', e.target.value)}
              placeholder="مثال: مصنع الأهرام للبانر"
            />
          </Field>
          <ErrorLine text={materialError} />
          <DialogButtons saving={saving} submitLabel="حفظ وإضافة للمخزون" onCancel={() => setMaterialOpen(false)} />
        </form>
      </Modal>

      <Modal
        open={productOpen}
        title={product.editing ? 'تعديل بيانات المنتج / الخدمة' : 'إضافة منتج / خدمة جديدة'}
        onClose={() => setProductOpen(false)}
      >
        <form onSubmit={handleProductSubmit} className="space-y-4">
          <Field label="اسم المنتج / الخدمة *" id="product-name">
            <input
              id="product-name"
              className="form-input"
              required
              value={product.name}
              onChange={(e) => setProduct((draft) => ({ ...draft, name: e.target.value }))}
              placeholder="مثال: قص وحفر دروع أكريليك / طباعة بروشورات"
            />
          </Field>
          <Field
            label="مسار الإنتاج المرتبط بالورشة *"
            id="product-workflow"
            hint="عند اختيار هذا المنتج في طلب بيع، سيتولد شغلة بالورشة بتبعية خطوات هذا المسار تلقائياً"
          >
            <select
              id="product-workflow"
              className="form-input"
              value={product.workflowId}
              onChange={(e) => setProduct((draft) => ({ ...draft, workflowId: e.target.value }))}
            >
              <option value="">-- بدون مسار إنتاج --</option>
              {workflows.map((workflow) => (
                <option key={workflow.id} value={workflow.id}>
                  {`⚙ ${workflow.name} (${workflow.product_type})`}
                </option>
              ))}
            </select>
          </Field>
          <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
            <Field label="رمز المنتج (اختياري)" id="product-code" hint="يظهر بجانب الاسم ويُرسل مع بنود الطلب">
              <input
                id="product-code"
                className="form-input"
                dir="ltr"
                maxLength={40}
                value={product.code}
                onChange={(e) => setProduct((draft) => ({ ...draft, code: toWesternDigits(e.target.value) }))}
                placeholder="مثال: BNR-ROLLUP"
              />
            </Field>
            <Field label="سعر البيع الافتراضي (جم)" id="product-price" hint="يُملأ تلقائياً في الطلب ويمكن تعديله">
              <NumericInput
                id="product-price"
                value={product.price}
                onChange={(price) => setProduct((draft) => ({ ...draft, price }))}
                placeholder="مثال: 150.00"
              />
            </Field>
          </div>
          <Field label="وحدة القياس الافتراضية *" id="product-unit">
            <select
              id="product-unit"
              className="form-input"
              value={product.defaultUnit}
              onChange={(e) => setProduct((draft) => ({ ...draft, defaultUnit: e.target.value }))}
            >
              {SALE_UNIT_CHOICES.map((unit) => (
                <option key={unit.value} value={unit.value}>
                  {unit.text}
                </option>
              ))}
            </select>
          </Field>
          <ErrorLine text={productError} />
          <DialogButtons
            saving={saving}
            submitLabel={product.editing ? 'حفظ التعديلات' : 'إضافة المنتج'}
            onCancel={() => setProductOpen(false)}
          />
        </form>
      </Modal>
    </div>
  );
}

function TabButton({ current, onClick, label, count }: { current: boolean; onClick: () => void; label: string; count: number }) {
  return (
    <button
      type="button"
      role="tab"
      aria-selected={current}
      onClick={onClick}
      className={`flex cursor-pointer items-center gap-2 rounded-xl border px-5 py-2.5 text-sm font-bold transition ${
        current ? 'border-slate-900 bg-slate-900 text-white' : 'border-slate-200 bg-white text-slate-600 hover:bg-slate-50'
      }`}
    >
      <span>{label}</span>
      <span className={`rounded-full px-2 py-0.5 text-xs ${current ? 'bg-white/20' : 'bg-slate-100'}`}>{count}</span>
    </button>
  );
}

function MaterialsTable({ materials }: { materials: Material[] }) {
  if (materials.length === 0) return <EmptyCard text={TEXT.noMaterials} />;
  return (
    <div className="erp-card overflow-x-auto" tabIndex={0} role="region" aria-label="جدول الخامات">
      <table className="qimo-table">
        <thead>
          <tr>
            <th>اسم الخامة / الصنف</th>
            <th>التصنيف</th>
            <th>وحدة القياس</th>
            <th>الرصيد الحالي</th>
            <th>آخر سعر شراء (جم)</th>
            <th>حد التنبيه</th>
            <th>الحالة</th>
          </tr>
        </thead>
        <tbody>
          {materials.map((item) => {
            const low = isLowStock(item);
            const unit = materialUnitLabel(item.unit_of_measure);
            return (
              <tr key={item.id} className={low ? 'bg-amber-50/70' : undefined} data-low-stock={low ? 'true' : undefined}>
                <td className="font-bold">{item.name}</td>
                <td>{item.category_name || TEXT.defaultCategory}</td>
                <td>{unit}</td>
                <td className="font-mono">{`${formatThousandths(item.current_quantity_scaled)} ${unit}`}</td>
                <td className="font-bold text-emerald-600">{formatPiastres(item.latest_purchase_price_piastres)}</td>
                <td className="font-mono">{formatThousandths(item.minimum_stock_threshold_scaled)}</td>
                <td>
                  {low ? (
                    <span className="badge badge-warning">منخفض بالمخزن</span>
                  ) : (
                    <span className="badge badge-success">متوفر بالورشة</span>
                  )}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

interface ProductsTableProps {
  products: Product[];
  onEdit: (product: Product) => void;
  onSwitch: (product: Product) => void;
  onDelete: (product: Product) => void;
}

function ProductsTable({ products, onEdit, onSwitch, onDelete }: ProductsTableProps) {
  if (products.length === 0) return <EmptyCard text={TEXT.noProducts} />;
  return (
    <div className="erp-card overflow-x-auto" tabIndex={0} role="region" aria-label="جدول المنتجات والخدمات">
      <table className="qimo-table">
        <thead>
          <tr>
            <th>اسم المنتج / الخدمة</th>
            <th>مسار الإنتاج المرتبط</th>
            <th>الوحدة الافتراضية</th>
            <th>السعر الافتراضي</th>
            <th>الحالة</th>
            <th className="!text-center">الإجراءات</th>
          </tr>
        </thead>
        <tbody>
          {products.map((item) => {
            const active = isActiveProduct(item);
            return (
              <tr key={item.id} className={active ? undefined : 'bg-slate-50 opacity-60'} data-active={active ? 'true' : 'false'}>
                <td className="font-bold">
                  {item.name}
                  {item.code && (
                    <span className="mr-2 inline-block whitespace-nowrap rounded bg-slate-100 px-1.5 py-0.5 font-mono text-xs font-normal text-slate-700">
                      ({item.code})
                    </span>
                  )}
                </td>
                <td>
                  {item.workflow_name ? (
                    <span className="inline-block rounded-md border border-indigo-200 bg-indigo-50 px-2 py-0.5 text-xs font-bold text-indigo-700">
                      {`⚙ ${item.workflow_name}`}
                    </span>
                  ) : (
                    <span className="text-xs text-slate-600">{TEXT.noWorkflow}</span>
                  )}
                </td>
                <td>{item.default_unit || DEFAULT_SALE_UNIT}</td>
                <td className="whitespace-nowrap">
                  {typeof item.default_price_piastres === 'number' ? formatPiastres(item.default_price_piastres) : '—'}
                </td>
                <td>
                  {active ? <span className="badge badge-success">نشط بالكتالوج</span> : <span className="badge badge-danger">معطل</span>}
                </td>
                <td>
                  <div className="flex flex-wrap items-center justify-center gap-2">
                    <ActionButton tone="slate" onClick={() => onEdit(item)} label="✏️ تعديل" />
                    {active ? (
                      <ActionButton tone="amber" onClick={() => onSwitch(item)} label="🚫 تعطيل" />
                    ) : (
                      <ActionButton tone="emerald" onClick={() => onSwitch(item)} label="✅ تفعيل" />
                    )}
                    <ActionButton tone="rose" onClick={() => onDelete(item)} label="🗑️ حذف" />
                  </div>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

const ACTION_TONES = {
  slate: 'border-slate-200 bg-white text-slate-700 hover:bg-slate-50',
  amber: 'border-amber-200 bg-amber-50 text-amber-700 hover:bg-amber-100',
  emerald: 'border-emerald-200 bg-emerald-50 text-emerald-700 hover:bg-emerald-100',
  rose: 'border-rose-200 bg-rose-50 text-rose-700 hover:bg-rose-100',
} as const;

function ActionButton({ tone, onClick, label }: { tone: keyof typeof ACTION_TONES; onClick: () => void; label: string }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className={`cursor-pointer whitespace-nowrap rounded-lg border px-2.5 py-1 text-xs font-bold ${ACTION_TONES[tone]}`}
    >
      {label}
    </button>
  );
}

function EmptyCard({ text }: { text: string }) {
  return <div className="erp-card p-12 text-center text-sm font-semibold text-slate-500">{text}</div>;
}

function Field({ label, id, hint, children }: { label: string; id: string; hint?: string; children: ReactNode }) {
  return (
    <div>
      <label className="form-label" htmlFor={id}>
        {label}
      </label>
      {children}
      {hint && <p className="mt-1 text-xs text-slate-600">{hint}</p>}
    </div>
  );
}

function ErrorLine({ text }: { text: string }) {
  return <FormError variant="line" message={text && `⚠ ${text}`} />;
}

function DialogButtons({ saving, submitLabel, onCancel }: { saving: boolean; submitLabel: string; onCancel: () => void }) {
  return (
    <div className="flex gap-3 pt-2">
      <button type="submit" className="btn-primary flex-1" disabled={saving}>
        {saving ? (
          <>
            <span className="qimo-spinner !h-4 !w-4" aria-hidden="true" />
            {TEXT.saving}
          </>
        ) : (
          submitLabel
        )}
      </button>
      <button type="button" className="btn-secondary" onClick={onCancel} disabled={saving}>
        إلغاء
      </button>
    </div>
  );
}
