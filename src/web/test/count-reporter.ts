import type { Reporter, TestModule } from 'vitest/node';

// Prints a closing line that CI can read: "vitest: N passed, N failed".
export default class CountReporter implements Reporter {
  onTestRunEnd(testModules: ReadonlyArray<TestModule>): void {
    let passed = 0;
    let failed = 0;
    for (const mod of testModules) {
      for (const test of mod.children.allTests()) {
        const state = test.result().state;
        if (state === 'passed') passed += 1;
        else if (state === 'failed') failed += 1;
      }
    }
    process.stdout.write(`vitest: ${passed} passed, ${failed} failed\n`);
  }
}
