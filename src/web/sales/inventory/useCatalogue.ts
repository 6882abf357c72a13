import { useCallback, useState } from 'react';
import { useLoad } from '../../core/ui';
import type { Workflow } from '../production/types';
import { isActiveProduct, materialCreateBody, productWriteBody, switchNotice } from './catalogue';
import {
  createMaterial,
  deleteProduct,
  dropCachedActiveProducts,
  loadCatalogue,
  saveProduct,
  setProductActive,
  type DirectResult,
} from './inventoryApi';
import { TEXT } from './labels';
import type { Material, MaterialDraft, Product, ProductDraft } from './types';

interface CatalogueShown {
  materials: Material[];
  products: Product[];
  workflows: Workflow[];
}

const EMPTY_CATALOGUE: CatalogueShown = { materials: [], products: [], workflows: [] };

/** The product error a failed product call leaves: the service's word, or the screen's own. */
function productFailure(result: DirectResult<unknown>, refusedText: string): string {
  if (result.kind === 'refused') return result.message || refusedText;
  return TEXT.productUnreachable;
}

/**
 * What the catalogue screen's tabs and dialogs share: the three loaded lists, the offline flag,
 * the success notice and the product error, one saving flag for both dialogs, and the writes.
 * A write that succeeds calls its `onDone` first (the screen closes its dialog), then reloads.
 */
export function useCatalogue(token: string) {
  const read = useCallback(() => loadCatalogue(token), [token]);
  const catalogue = useLoad(read, {
    initial: EMPTY_CATALOGUE,
    take: (lists, shown) => ({
      materials: lists.materials ?? shown.materials,
      products: lists.products ?? shown.products,
      workflows: lists.workflows ?? shown.workflows,
    }),
    offline: (lists) => lists.offline,
    log: '[InventoryView] Load error:',
  });
  const refresh = catalogue.reload;
  const [saving, setSaving] = useState(false);
  const [notice, setNotice] = useState('');
  const [materialError, setMaterialError] = useState('');
  const [productError, setProductError] = useState('');

  async function afterProductChange(successNotice: string) {
    setNotice(successNotice);
    await dropCachedActiveProducts();
    await refresh();
  }

  async function addMaterial(draft: MaterialDraft, onDone: () => void) {
    if (saving) return;
    setSaving(true);
    setMaterialError('');
    try {
      const result = await createMaterial(token, materialCreateBody(draft));
      if (result.kind === 'ok') {
        onDone();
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

  async function writeProduct(draft: ProductDraft, onDone: () => void) {
    if (saving) return;
    setSaving(true);
    setProductError('');
    setNotice('');
    try {
      const editing = draft.editing;
      const result = await saveProduct(token, editing ? editing.id : null, productWriteBody(draft));
      if (result.kind === 'ok') {
        onDone();
        await afterProductChange(editing ? TEXT.productEdited : TEXT.productAdded);
      } else {
        setProductError(productFailure(result, TEXT.productSaveRefused));
      }
    } finally {
      setSaving(false);
    }
  }

  async function switchProduct(target: Product) {
    setProductError('');
    setNotice('');
    const result = await setProductActive(token, target.id, !isActiveProduct(target));
    if (result.kind === 'ok') await afterProductChange(switchNotice(target));
    else setProductError(productFailure(result, TEXT.productSwitchRefused));
  }

  async function removeProduct(target: Product) {
    setProductError('');
    setNotice('');
    const result = await deleteProduct(token, target.id);
    if (result.kind === 'ok') await afterProductChange(`✓ ${result.data?.message || TEXT.productDeleted}`);
    else setProductError(productFailure(result, TEXT.productDeleteRefused));
  }

  return {
    ...catalogue.data,
    loading: catalogue.loading,
    offline: catalogue.offline,
    // The last load's failure, shown above the lists it could not refresh; null once a load succeeds.
    loadFailure: catalogue.failure,
    refresh,
    saving,
    notice,
    dismissNotice: () => setNotice(''),
    materialError,
    productError,
    /** Opening a dialog starts it without the last product error. */
    clearProductError: () => setProductError(''),
    addMaterial,
    writeProduct,
    switchProduct,
    removeProduct,
  };
}
