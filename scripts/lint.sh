#!/usr/bin/env bash
# The house style, checked: ESLint and Prettier over the web client, clang-format over our C++.
# Fix what they report (`bash scripts/lint.sh --fix` rewrites the formatting); a rule that does not
# fit is turned off in its config with the reason beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools=tools/lint/node_modules/.bin

fix=0
[ "${1:-}" = "--fix" ] && fix=1

cd src/web
if ((fix)); then
  "../../$tools/prettier" --write --log-level warn .
  "../../$tools/eslint" --config ../../tools/lint/eslint.config.js --fix .
else
  "../../$tools/prettier" --check --log-level warn .
  "../../$tools/eslint" --config ../../tools/lint/eslint.config.js --max-warnings 0 .
fi
cd ../..

mapfile -t cpp < <(git ls-files 'shell/*.cpp' 'shell/*.h' 'shell/*.hpp' 'backend/*.cpp' 'backend/*.h' \
  | grep -v '^shell/binaries/')
if ((fix)); then
  clang-format -i "${cpp[@]}"
else
  clang-format --dry-run -Werror "${cpp[@]}"
fi
echo "lint: web client and C++ sources follow the house style"
