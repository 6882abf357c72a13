// The catalogue screen's calls: cached reads through apiClient, writes direct.
import { apiClient, directRequest } from '../../core/api';
import type { Workflow } from '../production/types';
import type { Material, MaterialCreateRequest, Product, ProductWriteRequest } from './types';

/** What a write answers; the screen reads it without reaching into the transport itself. */
export type { DirectResult } from '../../core/api';

export const MATERIALS_PATH = '/api/v1/inventory/materials';
export const ALL_PRODUCTS_PATH = '/api/v1/products?includeInactive=true';
/** The active catalogue that the order entry form reads. */
export const ACTIVE_PRODUCTS_PATH = '/api/v1/products';
export const WORKFLOWS_PATH = '/api/v1/workflows';

export interface CatalogueLists {
  /** Each list is null when its answer carried no data: the screen keeps its own. */
  materials: Material[] | null;
  products: Product[] | null;
  workflows: Workflow[] | null;
  /** Materials or products came from the local copy (workflows do not count). */
  offline: boolean;
}

function asArray<T>(value: unknown): T[] | null {
  return Array.isArray(value) ? (value as T[]) : null;
}

function materialsOf(data: unknown): Material[] | null {
  if (data === null || data === undefined) return null;
  const items = (data as { items?: unknown }).items;
  return asArray<Material>(items) ?? asArray<Material>(data) ?? [];
}

function listOf<T>(data: unknown): T[] | null {
  if (data === null || data === undefined) return null;
  return asArray<T>(data) ?? [];
}

/** The three reads at once; rejects when any of them fails. */
export async function loadCatalogue(token: string): Promise<CatalogueLists> {
  const [materials, products, workflows] = await Promise.all([
    apiClient.get<unknown>(MATERIALS_PATH, token),
    apiClient.get<unknown>(ALL_PRODUCTS_PATH, token),
    apiClient.get<unknown>(WORKFLOWS_PATH, token),
  ]);
  return {
    materials: materialsOf(materials.data),
    products: listOf<Product>(products.data),
    workflows: listOf<Workflow>(workflows.data),
    offline: materials._isOfflineCache || products._isOfflineCache,
  };
}

export function createMaterial(token: string, body: MaterialCreateRequest) {
  return directRequest<unknown>(MATERIALS_PATH, { token, method: 'POST', body });
}

function productPath(id: string): string {
  return `/api/v1/products/${encodeURIComponent(id)}`;
}

export function saveProduct(token: string, productId: string | null, body: ProductWriteRequest) {
  return productId === null
    ? directRequest<unknown>('/api/v1/products', { token, method: 'POST', body })
    : directRequest<unknown>(productPath(productId), { token, method: 'PATCH', body });
}

export function setProductActive(token: string, productId: string, isActive: boolean) {
  return directRequest<unknown>(productPath(productId), { token, method: 'PATCH', body: { is_active: isActive } });
}

export function deleteProduct(token: string, productId: string) {
  return directRequest<{ message?: string } | null>(productPath(productId), { token, method: 'DELETE' });
}

/** After any product change the order form's cached catalogue is stale. */
export async function dropCachedActiveProducts(): Promise<void> {
  await apiClient.invalidateCache(ACTIVE_PRODUCTS_PATH);
}
