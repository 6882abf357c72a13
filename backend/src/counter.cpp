/*
 * Takes payments on existing orders and marks ready orders as delivered. Both handlers first look
 * for an earlier write under the request's key, then test the order's state, and only then update
 * it. The update, its change log entry, its audit event and the remembered key are committed in
 * one transaction. The answer is the order read again after that commit. Amounts are whole
 * piastres throughout.
 */
#include "counter.h"

#include <algorithm>

#include "cash_sessions.h"
#include "changes.h"
#include "clock.h"
#include "finance.h"
#include "keys.h"
#include "orders.h"

namespace qimo {

namespace {

// Money that reaches the treasury; "deferred" is a promise, not a payment.
const std::initializer_list<const char*> kCollectMethods = {"CASH", "VODAFONE_CASH", "INSTAPAY",
                                                            "BANK_TRANSFER"};

struct OrderMoney {
  std::string status;
  std::int64_t total, paid;
};

// Refuses with 404 when the order is absent, so callers can use the result without testing it.
OrderMoney order_money(Db& db, const std::string& id) {
  auto stmt = db.query(
      "SELECT status, total_amount_piastres, paid_amount_piastres FROM orders WHERE id = ?", id);
  if (!stmt.step()) refuse(404, "الطلب غير موجود");
  return {stmt.text(0), stmt.i64(1), stmt.i64(2)};
}

Reply collect(Call& call) {
  const json& body = call.body();
  Db& db = call.db();
  std::string id = call.param(1);
  // A collection is money: it is never recorded without a key that makes a
  // repeat after a lost answer harmless.
  auto key = key_field(body);
  if (!key) refuse(400, "مفتاح منع التكرار مطلوب لتسجيل التحصيل");
  std::int64_t amount = field::money(body, "amount", "المبلغ المحصّل", false);
  std::string method = field::code(body, "paymentMethod", "طريقة الدفع", kCollectMethods);
  auto named = named_drawer(body);
  json content = {{"orderId", id}, {"amount", amount}, {"paymentMethod", method}};
  // The drawer joins the content only when the request names one; an unnamed drawer leaves no
  // entry there.
  if (named) content["cashSessionId"] = *named;
  KeyedWrite write(key, "payments", content);

  // Opened before the balance is read, so the remaining amount is worked out in the same
  // transaction that raises the paid amount.
  Transaction tx(db);
  // Must come before the state checks: if the first attempt paid the order off, its repeat would
  // otherwise be refused as already fully paid.
  if (write.earlier(db)) {
    json order = order_detail_json(db, id);
    if (order.is_null()) refuse(409, "تم تسجيل هذا التحصيل من قبل");
    order["alreadyProcessed"] = true;
    return Reply{200, std::move(order)};
  }
  OrderMoney order = order_money(db, id);
  if (order.status == "CANCELLED") refuse(409, "لا يمكن التحصيل على طلب ملغي");
  std::int64_t remaining = order.total - order.paid;
  if (remaining <= 0) refuse(409, "هذا الطلب مدفوع بالكامل، لا يوجد مبلغ متبقٍ للتحصيل");
  // With a total of 10000 and 4000 paid, 6000 remains: collecting 6000 settles the order, while
  // 6001 is refused. The new paid amount therefore cannot pass the total.
  if (amount > remaining) {
    refuse(400, "المبلغ المحصّل (" + egp(amount) + ") أكبر من المتبقي على الطلب (" + egp(remaining) +
                    ")");
  }

  std::string now = now_iso();
  std::int64_t paid = order.paid + amount;
  db.run(
      "UPDATE orders SET paid_amount_piastres = ?, payment_status = ?, updated_at = ? WHERE id = ?",
      paid, payment_status_of(order.total, paid), now, id);
  std::string payment_id = record_order_payment(db, id, amount, method, now, call.user().id,
                                                drawer_shift(db, call.user().id, method, named));
  record_change(db, "orders", id, "UPDATE");
  record_audit(db, "ORDER_PAYMENT", "orders", id, call.user().id,
               {{"paymentId", payment_id}, {"amountPiastres", amount}, {"paymentMethod", method}});
  // Remembered before the commit, so the key and the payment it stands for are stored together.
  write.remember(db, payment_id, call.user().id);
  tx.commit();
  json answer = order_detail_json(db, id);
  answer["alreadyProcessed"] = false;
  return Reply{201, std::move(answer)};
}

// Handing over an order that still owes money: only a manager or the admin,
// and only with a confirmation naming the amount owed (`confirmRemaining`, in
// piastres), so a stale screen cannot hand over more debt than it showed.
void require_owing_handover(Call& call, std::int64_t remaining) {
  std::string owed = egp(remaining);
  if (!call.user().has_any({"ADMIN", "MANAGER"})) {
    refuse(403, "لا يمكن تسليم الطلب قبل تحصيل المتبقي (" + owed +
                    ")؛ التسليم مع وجود مبلغ متبقٍ للمدير أو المشرف فقط");
  }
  // An empty body counts as an empty object, so a handover without confirmation gets the refusal
  // below that names the amount owed.
  json body = call.request().body.empty() ? json::object() : call.body();
  auto confirmed = body.find("confirmRemaining");
  // The type is tested before the value is read, and the match must be exact: when 6000 is owed,
  // 5000, "6000" and 6000.0 are all refused.
  if (confirmed == body.end() || !confirmed->is_number_integer() ||
      confirmed->get<std::int64_t>() != remaining) {
    refuse(409, "على الطلب مبلغ متبقٍ قدره " + owed + "؛ يلزم تأكيد التسليم مع هذا المبلغ");
  }
}

Reply deliver(Call& call) {
  Db& db = call.db();
  std::string id = call.param(1);
  // The key (optional) makes a repeat after a lost answer the handover it already was.
  json body = call.request().body.empty() ? json::object() : call.body();
  // The content holds just the order id, so a changed confirmRemaining does not alter it.
  KeyedWrite write(key_field(body), "deliveries", {{"orderId", id}});
  // Comes before the status checks, because an order delivered by the first attempt would
  // otherwise be refused as already delivered.
  if (write.earlier(db)) {
    json order = order_detail_json(db, id);
    if (order.is_null()) refuse(409, "تم تسليم هذا الطلب من قبل");
    order["alreadyProcessed"] = true;
    return Reply{200, std::move(order)};
  }
  OrderMoney order = order_money(db, id);
  if (order.status == "DELIVERED") refuse(409, "تم تسليم هذا الطلب من قبل");
  if (order.status == "CANCELLED") refuse(409, "لا يمكن تسليم طلب ملغي");
  if (order.status != "READY") refuse(409, "لا يمكن تسليم الطلب قبل أن يصبح جاهزاً للتسليم");
  // An order paid beyond its total counts as owing nothing: 5000 - 6000 gives 0, and no
  // confirmation is asked for.
  std::int64_t remaining = std::max<std::int64_t>(order.total - order.paid, 0);
  if (remaining > 0) require_owing_handover(call, remaining);
  Transaction tx(db);
  std::string now = now_iso();
  db.run("UPDATE orders SET status = 'DELIVERED', updated_at = ? WHERE id = ? AND status = 'READY'",
         now, id);
  record_change(db, "orders", id, "UPDATE");
  json details = {{"remainingPiastres", remaining}};
  if (remaining > 0) details["deliveredOwing"] = true;
  // Handovers with debt get their own audit kind, and the details keep the amount owed at that
  // moment.
  record_audit(db, remaining > 0 ? "ORDER_DELIVERED_OWING" : "ORDER_DELIVERED", "orders", id,
               call.user().id, details);
  write.remember(db, id, call.user().id);
  tx.commit();
  return Reply{200, order_detail_json(db, id)};
}

}  // namespace

// The bracketed part of each path is the order id that the handlers read as param(1).
void register_counter(Api& api) {
  api.post(R"(/api/v1/orders/([^/]+)/payments)", access::kCounter, collect);
  api.post(R"(/api/v1/orders/([^/]+)/deliver)", access::kCounter, deliver);
}

}  // namespace qimo
