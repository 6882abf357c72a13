import { useState, type FormEvent } from 'react';
import { ConfirmDialog, LoadFailure, LoadingCard, Notice, OfflineBanner, PageHeader, PlusIcon } from '../../core/ui';
import { deleteConfirmation, EMPTY_MATERIAL, editProductDraft, newProductDraft, nextMaterialDraft } from './catalogue';
import { HEADERS, TAB_LABELS, TEXT, type CatalogueTab } from './labels';
import { MaterialDialog } from './MaterialDialog';
import { MaterialsTab } from './MaterialsTab';
import { ProductDialog } from './ProductDialog';
import { ProductsTab } from './ProductsTab';
import { TabButton } from './TabButton';
import type { MaterialDraft, Product, ProductDraft } from './types';
import { useCatalogue } from './useCatalogue';

export interface InventoryViewProps {
  token: string;
}

/**
 * Raw materials with their stock, and the catalogue of products with their workflows. The
 * dialogs' drafts live here, so they outlast a tab switch; what the tabs share comes from
 * `useCatalogue`.
 */
export function InventoryView({ token }: InventoryViewProps) {
  const catalogue = useCatalogue(token);
  const [tab, setTab] = useState<CatalogueTab>('materials');
  const [deleting, setDeleting] = useState<Product | null>(null);
  const [materialOpen, setMaterialOpen] = useState(false);
  const [material, setMaterial] = useState<MaterialDraft>(EMPTY_MATERIAL);
  const [productOpen, setProductOpen] = useState(false);
  const [product, setProduct] = useState<ProductDraft>(() => newProductDraft([]));

  function openProduct(draft: ProductDraft) {
    setProduct(draft);
    catalogue.clearProductError();
    setProductOpen(true);
  }

  function submitMaterial(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    void catalogue.addMaterial(material, () => {
      setMaterialOpen(false);
      setMaterial(nextMaterialDraft);
    });
  }

  function submitProduct(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    void catalogue.writeProduct(product, () => setProductOpen(false));
  }

  if (catalogue.loading) return <LoadingCard text={TEXT.loading} />;

  const header = HEADERS[tab];
  const { materials, products, productError } = catalogue;

  return (
    <div className="space-y-6">
      <PageHeader
        title={header.title}
        subtitle={header.subtitle}
        actionLabel={header.action}
        actionIcon={PlusIcon}
        onAction={tab === 'materials' ? () => setMaterialOpen(true) : () => openProduct(newProductDraft(catalogue.workflows))}
      />

      {catalogue.loadFailure !== null && (
        <LoadFailure compact title={TEXT.loadFailed} failure={catalogue.loadFailure} onRetry={() => void catalogue.refresh()} />
      )}
      {catalogue.offline && <OfflineBanner text={TEXT.offline} />}

      <div className="flex flex-wrap gap-2" role="tablist">
        <TabButton
          current={tab === 'materials'}
          onClick={() => setTab('materials')}
          label={TAB_LABELS.materials}
          count={materials.length}
        />
        <TabButton current={tab === 'products'} onClick={() => setTab('products')} label={TAB_LABELS.products} count={products.length} />
      </div>

      <Notice kind="success" message={catalogue.notice} onDismiss={catalogue.dismissNotice} />
      <Notice kind="error" message={productError && `⚠ ${productError}`} onDismiss={catalogue.clearProductError} />

      {tab === 'materials' ? (
        <MaterialsTab materials={materials} />
      ) : (
        <ProductsTab
          products={products}
          onEdit={(target) => openProduct(editProductDraft(target))}
          onSwitch={(target) => void catalogue.switchProduct(target)}
          onDelete={setDeleting}
        />
      )}

      <ConfirmDialog
        open={deleting !== null}
        title={TEXT.deleteTitle}
        message={deleting ? deleteConfirmation(deleting) : ''}
        confirmLabel={TEXT.deleteConfirm}
        onConfirm={() => {
          const target = deleting;
          setDeleting(null);
          if (target) void catalogue.removeProduct(target);
        }}
        onCancel={() => setDeleting(null)}
      />

      <MaterialDialog
        open={materialOpen}
        draft={material}
        onChange={(field, value) => setMaterial((draft) => ({ ...draft, [field]: value }))}
        error={catalogue.materialError}
        saving={catalogue.saving}
        onSubmit={submitMaterial}
        onClose={() => setMaterialOpen(false)}
      />
      <ProductDialog
        open={productOpen}
        draft={product}
        workflows={catalogue.workflows}
        materials={materials}
        onChange={(change) => setProduct((draft) => ({ ...draft, ...change }))}
        error={productError}
        saving={catalogue.saving}
        onSubmit={submitProduct}
        onClose={() => setProductOpen(false)}
      />
    </div>
  );
}
