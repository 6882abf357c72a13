// A demo workshop: a few months of a small print shop's life, made through the
// same functions the endpoints use, so every figure adds up.
#include <random>

#include "catalog.h"
#include "clock.h"
#include "customers.h"
#include "finance.h"
#include "orders.h"
#include "production.h"
#include "recipes.h"
#include "seed.h"
#include "users.h"

namespace qimo {

namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;

// Prices are in piastres and scaled quantities in thousandths, so 6000 means 6 units.
// quantity_scaled is the base from which the order loop varies each line.
struct DemoProduct {
  const char* name;
  const char* code;
  const char* product_type;
  const char* unit;
  const char* description;
  std::int64_t price_piastres;
  std::int64_t quantity_scaled;
  int material;                           // index into the demo materials, -1 for none
  std::int64_t material_per_unit_scaled;  // per piece, or per square metre for "متر مربع"
};

// Picks the oldest workflow of the type, or an empty id when there is none.
std::string workflow_for(Db& db, const std::string& product_type) {
  return db
      .scalar_text("SELECT id FROM workflows WHERE product_type = ? ORDER BY created_at LIMIT 1",
                   product_type)
      .value_or("");
}

}  // namespace

// Fills an empty database in dependency order: staff, materials, products with recipes, customers,
// orders, then money movements. Later stages use the ids collected by earlier ones, so the stages
// cannot be swapped freely.
void seed_demo_workshop(Db& db, const std::string& staff_password) {
  // One customer or order is enough to leave the database untouched, which also makes a second
  // call do nothing.
  if (db.scalar("SELECT 1 FROM customers LIMIT 1") || db.scalar("SELECT 1 FROM orders LIMIT 1")) {
    return;
  }
  // The fixed seed repeats the same draws on each run with the same standard library; dates still
  // follow the current time. Adding or removing a pick() call changes every draw after it.
  std::mt19937 random(20260830);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const auto now = std::chrono::system_clock::now();
  // One transaction covers everything, so an exception leaves no half-made workshop that the check
  // above would take for existing data.
  Transaction tx(db);
  // Recorded as the acting user in the calls below; it is empty when no such account exists.
  std::string admin_id =
      db.scalar_text("SELECT id FROM users WHERE username = 'admin'").value_or("");

  // An empty password means no staff accounts are created; the rest of the demo is still made.
  if (!staff_password.empty()) {
    const std::vector<NewUser> staff = {
        {"manager",
         staff_password,
         "م. هشام عبد الفتاح",
         "manager@qimo.example",
         "01001234567",
         {"MANAGER"}},
        {"cashier", staff_password, "منى السيد", std::nullopt, "01112345678", {"CASHIER"}},
        {"designer", staff_password, "كريم فوزي", std::nullopt, std::nullopt, {"DESIGNER"}},
        {"worker", staff_password, "عم صابر محمود", std::nullopt, std::nullopt, {"WORKER"}},
        {"accountant",
         staff_password,
         "أ. نادية رمضان",
         "accounts@qimo.example",
         std::nullopt,
         {"ACCOUNTANT"}},
    };
    for (const auto& user : staff) {
      // An account whose username already exists, in whatever letter case, is kept as it is.
      if (!db.scalar("SELECT 1 FROM users WHERE lower(username) = lower(?)", user.username))
        insert_user(db, user);
    }
  }

  // Earlier than the first customer (110 days back) and the oldest order (97 days), so the
  // catalogue predates both.
  const std::string long_ago = iso_utc(now - days(120));
  struct DemoMaterial {
    const char* name;
    const char* unit;
    std::int64_t price, quantity, threshold;
    const char* supplier;
  };
  // Quantities are in thousandths and prices in piastres: 180000 is 180 square metres and 4500 is
  // 45.00 pounds. The ink (2 against a threshold of 10) and the sublimation paper (1 against 5)
  // start below their thresholds. DemoProduct::material refers to rows by position, so add new
  // ones at the end.
  const std::vector<DemoMaterial> materials = {
      {"رول بانر كوري 440 جرام (3.20m)", "SQM", 4500, 180000, 50000, "مصنع الأهرام للبانر"},
      {"فينيل ملصق أبيض مط (1.27m)", "METER", 3800, 120000, 60000, "شركة النيل للخامات"},
      {"ألواح خشب MDF سماكة 3mm (122×244)", "PIECE", 21000, 40000, 25000, "مخازن الشرق للأخشاب"},
      {"ألواح أكريليك شفاف 3mm", "PIECE", 65000, 45000, 6000, "مخازن الشرق للأخشاب"},
      {"حبر سالفنت أسود (Black Solvent Ink)", "PIECE", 95000, 2000, 10000, "الدلتا للأحبار"},
      {"ورق طباعة سبلميشن 100 جرام رول", "ROLL", 120000, 1000, 5000, "الدلتا للأحبار"},
      {"تيشرت قطن أبيض مقاس مختلط", "PIECE", 8500, 600000, 50000, "مصنع المحلة للملابس"},
      {"مج سيراميك أبيض 11 أونصة", "PIECE", 3200, 200000, 40000, "مستورد الإسكندرية"},
      {"كرتون مقوى 350 جرام", "KG", 4200, 150000, 20000, "مطابع الجيزة"},
      {"استيكر شفاف لامع (1.06m)", "METER", 5200, 95000, 30000, "شركة النيل للخامات"},
  };
  std::vector<std::string> material_ids;
  for (const auto& m : materials) {
    MaterialInput input;
    input.name = m.name;
    input.unit = m.unit;
    input.price_piastres = m.price;
    input.initial_quantity_scaled = m.quantity;
    input.threshold_scaled = m.threshold;
    input.supplier = m.supplier;
    material_ids.push_back(insert_material(db, input, admin_id, long_ago));
  }

  // The last two numbers are the material's row and the amount used per unit. The 80×200 roll-up
  // uses row 0 at 1600, which is 1.6 square metres, and a shield takes 250, a quarter of an
  // acrylic sheet.
  const std::vector<DemoProduct> products = {
      {"بانر فليكس أوت دور", "BNR-FLEX", "BANNER", "متر مربع", "بانر إعلاني فليكس 440 جرام", 15000,
       6000, 0, 1000},
      {"رول أب ستاند 80×200", "BNR-ROLLUP", "BANNER", "قطعة", "رول أب ستاند بالحقيبة", 85000, 1000,
       0, 1600},
      {"دروع أكريليك محفورة", "LSR-SHIELD", "LASER", "قطعة", "درع تكريم أكريليك 3 مم محفور", 45000,
       10000, 3, 250},
      {"حروف MDF مقصوصة ليزر", "LSR-MDF", "LASER", "طقم", "حروف خشب MDF لوحة محل", 120000, 1000, 2,
       2000},
      {"كروت أفراح هاند ميد", "HND-CARD", "WEDDING_HANDMADE", "قطعة", "كارت دعوة فرح بشريطة ستان",
       2500, 200000, 8, 20},
      {"استيكر مفرغ دائري", "STK-ROUND", "STICKER", "قطعة", "استيكر لوجو مفرغ 5 سم", 150, 1000000,
       9, 3},
      {"تفريغ فينيل واجهات", "VNL-FRONT", "VINYL", "متر طولي", "تفريغ فينيل واجهة زجاج", 9000, 8000,
       1, 1000},
      {"تيشرت سبلميشن مطبوع", "TSH-SUB", "TSHIRT", "قطعة", "تيشرت قطن طباعة سبلميشن وجه وظهر",
       22000, 30000, 6, 1000},
      {"مج مطبوع صورة", "MUG-PHOTO", "MUG", "قطعة", "مج سيراميك أبيض بصورة العميل", 9500, 12000, 7,
       1000},
      {"منيو مقوى سلفان مط", "", "STICKER", "علبة", "منيو مطعم مقوى سلفان مط", 1200, 200000, 8, 10},
  };
  std::vector<std::string> product_ids;
  for (const auto& p : products) {
    ProductInput input;
    input.name = p.name;
    // A product without a code leaves the field unset rather than storing an empty text; its order
    // lines refer to it by id.
    if (*p.code) input.code = p.code;
    input.workflow_id = workflow_for(db, p.product_type);
    input.default_unit = p.unit;
    input.default_price_piastres = p.price_piastres;
    product_ids.push_back(insert_product(db, input, long_ago));
    // Its recipe: what the order lines consume when they are recorded.
    if (p.material >= 0) {
      // Only the square-metre unit consumes by area. Other units, the linear metre among them, use
      // the PIECE basis.
      bool by_area = std::string(p.unit) == "متر مربع";
      save_recipe(db, product_ids.back(),
                  {{material_ids[static_cast<size_t>(p.material)], p.material_per_unit_scaled,
                    by_area ? "SQUARE_METER" : "PIECE"}});
    }
  }
  // One product kept in the catalogue but switched off.
  {
    ProductInput old;
    old.name = "كروت شخصية عادية (متوقف)";
    old.code = "CRD-OLD";
    old.workflow_id = workflow_for(db, "STICKER");
    std::string id = insert_product(db, old, long_ago);
    // Its id is not added to product_ids, so no demo order can pick it.
    db.run("UPDATE products SET is_active = 0 WHERE id = ?", id);
  }

  const std::vector<std::pair<const char*, const char*>> people = {
      {"شركة الدلتا للدعاية والإعلان", "01001112233"},
      {"مكتبة النجاح — بيلا", "01112223344"},
      {"معرض الأهرام للسيارات", "01223334455"},
      {"مؤسسة الشروق للملابس", "01094445566"},
      {"مطعم ومشويات السلطان", "01555556677"},
      {"صيدلية د. منى الشافعي", "01066667788"},
      {"مدرسة النور الخاصة", "0402233445"},
      {"أحمد عبد الرحمن", "01277778899"},
      {"قاعة ليالي للأفراح", "01188889900"},
      {"كافيه زيتونة", "01011223344"},
      {"جمعية رجال أعمال طنطا", "0403344556"},
      {"سارة محمود — متجر هدايا أونلاين", "01522334455"},
  };
  const std::vector<const char*> addresses = {"طنطا — شارع البحر",  "بيلا — كفر الشيخ",
                                              "المحلة الكبرى",      "شبين الكوم",
                                              "مدينة نصر، القاهرة", ""};
  std::vector<std::string> customer_ids;
  // Customers are created three days apart, from 110 days ago to 77 for the twelfth. The six
  // addresses repeat in turn, and the empty one gives some customers no address.
  for (size_t i = 0; i < people.size(); ++i) {
    customer_ids.push_back(insert_customer(db, people[i].first, people[i].second,
                                           addresses[i % addresses.size()],
                                           iso_utc(now - days(110 - static_cast<int>(i) * 3))));
  }

  // Repeated entries weight the draw: cash is 3 chances in 8 and deferred payment 2 in 8.
  const std::vector<const char*> methods = {
      "CASH", "CASH", "CASH", "VODAFONE_CASH", "INSTAPAY", "BANK_TRANSFER", "DEFERRED", "DEFERRED"};
  const int order_count = 42;
  for (int n = 0; n < order_count; ++n) {
    // Spread over the last 100 days, the newest today.
    int age_days = (order_count - 1 - n) * 100 / order_count;
    // Integer division gives an age of 97 days for the first order and 0 for the last. The random
    // hours and minutes are subtracted, so an order is never dated in the future.
    auto created = now - days(age_days) - hours(pick(0, 5)) - minutes(pick(0, 59));
    OrderRequest request;
    request.customer_id =
        customer_ids[static_cast<size_t>(pick(0, static_cast<int>(customer_ids.size()) - 1))];
    request.payment_method =
        methods[static_cast<size_t>(pick(0, static_cast<int>(methods.size()) - 1))];
    int lines = pick(1, 3);
    for (int l = 0; l < lines; ++l) {
      size_t index = static_cast<size_t>(pick(0, static_cast<int>(products.size()) - 1));
      const DemoProduct& p = products[index];
      OrderLine line;
      // Despite its name the field carries the product's code, or its id when it has none, not a
      // kind such as BANNER.
      line.product_type = *p.code ? p.code : product_ids[index];
      line.item_description = p.description;
      // Only banner and vinyl lines get a size, 1 to 4 metres wide and 1 to 3 high, given in
      // centimetres.
      if (std::string(p.product_type) == "BANNER" || std::string(p.product_type) == "VINYL") {
        line.width_cm = 100.0 * pick(1, 4);
        line.height_cm = 100.0 * pick(1, 3);
      }
      line.unit_price_piastres = p.price_piastres;
      // Gives half, one or one and a half times the base, plus half a unit when the base is at
      // least one unit. A base of 1000 becomes 1000, 1500 or 2000, so small products never drop
      // below one unit.
      line.quantity_scaled = p.quantity_scaled * pick(1, 3) / 2 + 500 * (p.quantity_scaled >= 1000);
      request.items.push_back(line);
    }
    std::string order_id = create_order(db, request, admin_id, "DEMO", created);

    // The recipes were consumed with the order; each job is walked on according to its age.
    std::vector<std::string> jobs;
    {
      // The ids are collected first, and the inner scope resets the statement before the jobs it
      // reads are changed. Ordering by line keeps the random draws matched to the same jobs.
      auto stmt = db.query(
          "SELECT j.id FROM production_jobs j JOIN order_items i ON i.id = j.order_item_id "
          "WHERE j.order_id = ? ORDER BY i.line_no",
          order_id);
      while (stmt.step()) jobs.push_back(stmt.text(0));
    }
    for (const auto& job_id : jobs) {
      // Orders older than 20 days try four steps, those of 7 to 20 days one to four, and newer
      // ones none to two.
      int steps_done = age_days > 20 ? 4 : age_days > 6 ? pick(1, 4) : pick(0, 2);
      for (int s = 0; s < steps_done; ++s) {
        // Read again each time because completing a step moves the job on. No current step ends
        // the walk early, so shorter workflows are fine. Completions are dated 4, 8, 12 and 16
        // hours after the order.
        auto current =
            db.scalar_text("SELECT current_step_id FROM production_jobs WHERE id = ?", job_id);
        if (!current) break;
        complete_step(db, job_id, *current, admin_id, "", iso_utc(created + hours(4 * (s + 1))));
      }
    }
    // A few delivered, a couple cancelled as the cancel endpoint does it: the
    // money refunded, the materials of one returned and of the other scrapped.
    if (n == 7 || n == 29) {
      // One time, two hours after the order, is shared by the order row, its jobs, its materials
      // and the refund, so their records agree.
      std::string at = iso_utc(created + hours(2));
      db.run(
          "UPDATE orders SET status = 'CANCELLED', cancel_reason = ?, cancelled_at = ?, "
          "updated_at = ?, paid_amount_piastres = 0, payment_status = 'UNPAID' WHERE id = ?",
          "بناءً على طلب العميل", at, at, order_id);
      cancel_jobs_of_order(db, order_id, "إلغاء الطلب: بناءً على طلب العميل", at);
      // The flag is true for order 7 and false for order 29, which gives the two different
      // outcomes for the materials.
      settle_order_materials(db, order_id, n == 7, admin_id, at);
      refund_order(db, order_id, at);
    } else if (age_days > 30 && db.scalar_text("SELECT status FROM orders WHERE id = ?",
                                               order_id) == std::optional<std::string>("READY")) {
      // Reached only by orders that were not cancelled, are over 30 days old and whose status has
      // come to READY; unfinished ones keep their status.
      db.run("UPDATE orders SET status = 'DELIVERED' WHERE id = ?", order_id);
    }
  }

  // Running costs of each month, an opening capital and one owner withdrawal.
  LocalDate today = today_local();
  // Runs from three months ago to the current month, counting from the first of the month so that
  // month lengths do not matter.
  for (int back = 3; back >= 0; --back) {
    LocalDate month = add_months(first_of_month(today), -back);
    auto at = [&](int day) {
      // Ten in the morning local time, so the entry stays clear of midnight and within its local
      // day and month.
      return iso_utc(local_midnight({month.year, month.month, day}) + hours(10));
    };
    if (local_midnight_iso({month.year, month.month, 1}) > now_iso()) continue;
    insert_expense(db, {"FIXED", "RENT", "إيجار الورشة الشهري", "CASH", 600000, at(1)}, admin_id,
                   std::nullopt);
    insert_expense(db, {"FIXED", "SALARY", "أجور العمال والفنيين", "CASH", 1450000, at(1)},
                   admin_id, std::nullopt);
    // Past months get both bills; the current month gets them only once its fifth day has come.
    if (back > 0 || today.day >= 5) {
      insert_expense(db, {"VARIABLE", "ELECTRICITY", "فاتورة الكهرباء", "CASH", 185000, at(5)},
                     admin_id, std::nullopt);
      insert_expense(db, {"FIXED", "INTERNET", "باقة الإنترنت والتليفون", "INSTAPAY", 45000, at(5)},
                     admin_id, std::nullopt);
    }
    // True for 3 and 1 months back, so maintenance appears twice and never in the current month.
    if (back % 2 == 1) {
      insert_expense(
          db,
          {"VARIABLE", "MAINTENANCE", "صيانة رأس ماكينة الطباعة", "BANK_TRANSFER", 320000, at(3)},
          admin_id, std::nullopt);
    }
  }
  // Amounts are in piastres: 50,000 pounds of capital 115 days ago, and below it 8,000 pounds
  // withdrawn 12 days ago.
  insert_manual_addition(db, "رأس مال تشغيل افتتاحي", 5000000, "CASH", iso_utc(now - days(115)),
                         admin_id, std::nullopt);
  insert_withdrawal(db, "مسحوبات شخصية لصاحب العمل", 800000, "CASH", iso_utc(now - days(12)),
                    admin_id, std::nullopt);
  // Must stay last: leaving the function before this line undoes all of the above.
  tx.commit();
}

}  // namespace qimo
