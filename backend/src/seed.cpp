#include "seed.h"

#include <sodium.h>

#include "catalog.h"
#include "clock.h"
#include "users.h"
#include "workflows.h"

namespace qimo {

namespace {

struct BuiltInWorkflow {
  const char* product_type;
  const char* name;
  std::vector<StepDraft> steps;
};

const std::vector<BuiltInWorkflow>& built_in_workflows() {
  static const std::vector<BuiltInWorkflow> list = {
      {"BANNER",
       "مسار طباعة البانر والفليكس",
       {{"تجهيز التصميم واعتماده", "DESIGNER"},
        {"الطباعة على ماكينة الفليكس", "WORKER"},
        {"التشطيب والتبشيم والعيون", "WORKER"},
        {"الفحص والتغليف", "MANAGER"}}},
      {"LASER",
       "مسار القص والحفر بالليزر",
       {{"تجهيز ملف القص", "DESIGNER"},
        {"القص والحفر بالليزر", "WORKER"},
        {"التجميع والتشطيب", "WORKER"},
        {"الفحص والجودة", "MANAGER"}}},
      {"WEDDING_HANDMADE",
       "مسار الهدايا والكروت الهاند ميد",
       {{"التصميم واعتماد العميل", "DESIGNER"},
        {"الطباعة والقص", "WORKER"},
        {"التجميع اليدوي والتزيين", "WORKER"},
        {"التغليف والتسليم", "CASHIER"}}},
      {"STICKER",
       "مسار طباعة الاستيكر والملصقات",
       {{"تجهيز التصميم", "DESIGNER"},
        {"طباعة الاستيكر", "WORKER"},
        {"القص والتفريغ", "WORKER"},
        {"الفحص والتغليف", "MANAGER"}}},
      {"VINYL",
       "مسار تفريغ وتقطيع الفينيل",
       {{"تجهيز ملف التفريغ", "DESIGNER"},
        {"القص على البلوتر", "WORKER"},
        {"التفريغ والتركيب", "WORKER"},
        {"الفحص والجودة", "MANAGER"}}},
      {"TSHIRT",
       "مسار طباعة التيشرتات",
       {{"تجهيز التصميم", "DESIGNER"},
        {"طباعة ورق السبلميشن", "WORKER"},
        {"الكبس الحراري", "WORKER"},
        {"الفحص والتغليف", "MANAGER"}}},
      {"MUG",
       "مسار طباعة المجات والسيراميك",
       {{"تجهيز التصميم", "DESIGNER"},
        {"طباعة ورق النقل", "WORKER"},
        {"الكبس الحراري للمجات", "WORKER"},
        {"الفحص والتغليف", "MANAGER"}}},
  };
  return list;
}

std::string generate_password() {
  static const char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string password;
  for (int i = 0; i < 16; ++i) {
    password.push_back(kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)]);
  }
  return password;
}

}  // namespace

std::string seed_database(Db& db, const Settings& settings) {
  Transaction tx(db);
  std::string now = now_iso();
  db.run("INSERT INTO material_categories (id, name) VALUES (?, ?) ON CONFLICT DO NOTHING",
         kDefaultCategoryId, "خامات وألواح");
  if (!db.scalar("SELECT 1 FROM workflows LIMIT 1")) {
    for (const auto& workflow : built_in_workflows()) {
      insert_workflow(db, workflow.name, workflow.product_type, workflow.steps, now);
    }
  }
  std::string generated;
  if (!db.scalar("SELECT 1 FROM users LIMIT 1")) {
    std::string password = settings.admin_password.value_or("");
    if (password.empty()) password = generated = generate_password();
    insert_user(db, {"admin", password, "مدير النظام", std::nullopt, std::nullopt, {"ADMIN"}});
  }
  tx.commit();
  return generated;
}

}  // namespace qimo
