// An Arabic keyboard types ٠١٢ (Arabic-Indic) or ۰۱۲ (Eastern Arabic-Indic, the
// Persian layout) and "٫" for the decimal point. The service and our own
// parsers read Western digits only, so every numeric field and every search box
// passes what was typed through here first.

const ARABIC_INDIC_ZERO = 0x0660;
const EASTERN_ARABIC_INDIC_ZERO = 0x06f0;

/** Western digits and "." in place of Arabic-Indic / Eastern Arabic-Indic digits and "٫"; everything else unchanged. */
export function toWesternDigits(text: string): string {
  let out = '';
  for (const char of text) {
    const code = char.codePointAt(0)!;
    if (code >= ARABIC_INDIC_ZERO && code <= ARABIC_INDIC_ZERO + 9) out += String(code - ARABIC_INDIC_ZERO);
    else if (code >= EASTERN_ARABIC_INDIC_ZERO && code <= EASTERN_ARABIC_INDIC_ZERO + 9) out += String(code - EASTERN_ARABIC_INDIC_ZERO);
    else if (char === '٫') out += '.';
    else out += char;
  }
  return out;
}
