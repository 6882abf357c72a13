export { OrderReceipt, type OrderReceiptProps } from './OrderReceipt';
export { receiptOf, type Receipt } from './receiptModel';
