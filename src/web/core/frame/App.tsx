// Root component. The sign-in state and the application frame arrive with the
// client core and frame work; until then it shows the product's welcome card.
export function App() {
  return (
    <main className="min-h-screen flex items-center justify-center">
      <section className="bg-white border border-slate-200 rounded-xl p-8 shadow-sm text-center">
        <h1 className="text-2xl font-black">QIMO ERP — نظام إدارة المطبعة والورشة</h1>
        <p className="mt-2 text-slate-500">نظام إداري متكامل لإدارة مطابع وورش الإنتاج والمبيعات والمخزون والمالية</p>
      </section>
    </main>
  );
}
