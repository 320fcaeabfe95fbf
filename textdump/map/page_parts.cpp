/*
 * Holds the fixed parts of the page and the helpers that turn values into its text. kKindLooks is
 * the one source of names and colours: appendLegend() writes it both as the visible legend and as
 * the script's array K, so the two can't differ. The script takes K and the page's data D as
 * globals, so both have to stand before it. Text meant for HTML goes through escapeHtml(), bytes
 * meant for the script through base64().
 */
#include "map/page_parts.h"

// Indexed by the value of Coverage, here and in the script, so the order has to follow the enum.
// The names go unescaped into HTML and into quoted script strings, so they must hold no quote,
// backslash, & or <.
const KindLook kKindLooks[kCoverageKinds] = {
    {"untouched", "#d0d0d0"},
    {"text-like, no pointer reached it (a guess)", "#f2c94c"},
    {"listed text", "#2d6cdf"},
    {"code the table lacks", "#f2994a"},
    {"pointer of the script", "#9b51e0"},
    {"code block of a rewind file", "#27ae60"},
    {"text missed or overlapping", "#e03131"},
};

// The status line is hidden: it is there to be read from the page's document, not by eye.
const std::string_view kPageStyle = R"(
body{font:14px sans-serif;margin:16px;color:#222;background:#fff}
h1{font-size:18px;margin:0 0 8px}h2{font-size:15px;margin:16px 0 4px}
#legend span{display:inline-block;margin-right:14px}
#legend i{display:inline-block;width:14px;height:14px;margin-right:4px;vertical-align:-2px}
table{border-collapse:collapse;margin:6px 0}td,th{border:1px solid #bbb;padding:2px 8px;text-align:left}
#map{display:block;margin:8px 0;image-rendering:pixelated}
#tip{font-family:monospace;white-space:pre;min-height:3.6em;margin:0}
#status{display:none}
)";

// Unpacks the runs to one kind per pixel and draws neighbours of a kind as one rectangle. The
// mouse position gives row and pixel, and those an address: at 4 bytes per pixel, pixel 2 of row 1
// is 0x10008. notesIn() bisects for the first note at or past the pixel's end, then looks back
// over at most 64 for up to three that reach into it, which needs the notes ascending. Texts that
// aren't valid UTF-8 are read as Shift_JIS. An address after #at= is shown without a mouse.
const std::string_view kPageScript = R"(
(function () {
  const status = document.getElementById('status');
  window.onerror = function (message) { status.textContent = 'error: ' + message; };
  const RH = 20, GAP = 6, LEFT = 44, S = D.scale;
  const canvas = document.getElementById('map');
  const longest = Math.max(1, ...D.rows);
  canvas.width = LEFT + longest * S;
  canvas.height = D.rows.length * (RH + GAP);
  const g = canvas.getContext('2d');
  const pixels = new Uint8Array(D.rows.reduce((a, b) => a + b, 0));
  let at = 0;
  for (const m of D.runs.matchAll(/([a-g])(\d+)/g)) {
    pixels.fill(m[1].charCodeAt(0) - 97, at, at + Number(m[2]));
    at += Number(m[2]);
  }
  const starts = [];
  at = 0;
  D.rows.forEach((n, row) => {
    starts.push(at);
    const y = row * (RH + GAP);
    g.fillStyle = '#222';
    g.font = '12px monospace';
    g.fillText(row.toString(16).toUpperCase().padStart(2, '0'), 4, y + 15);
    for (let x = 0; x < n;) {
      let e = x;
      while (e < n && pixels[at + e] === pixels[at + x]) e++;
      g.fillStyle = K[pixels[at + x]][1];
      g.fillRect(LEFT + x * S, y, (e - x) * S, RH);
      x = e;
    }
    at += n;
  });
  const decode = function (b64) {
    const bytes = Uint8Array.from(atob(b64), c => c.charCodeAt(0));
    try { return new TextDecoder('utf-8', { fatal: true }).decode(bytes); }
    catch (e) { return new TextDecoder('shift_jis').decode(bytes); }
  };
  const hex = v => v.toString(16).toUpperCase().padStart(6, '0');
  const tip = document.getElementById('tip');
  // The notes begin in ascending order; a note ends within a few pixels of its begin.
  const notesIn = function (lo, hi) {
    let a = 0, b = D.notes.length;
    while (a < b) { const m = (a + b) >> 1; if (D.notes[m][0] < hi) a = m + 1; else b = m; }
    const found = [];
    for (let i = a - 1; i >= 0 && found.length < 3 && a - i <= 64; i--) {
      if (D.notes[i][1] > lo) found.unshift(D.notes[i]);
    }
    return found;
  };
  const show = function (address) {
    const row = Math.floor(address / 65536), x = Math.floor((address % 65536) / D.bpp);
    if (row >= D.rows.length || x >= D.rows[row]) { tip.textContent = ''; return; }
    const lo = row * 65536 + x * D.bpp, hi = Math.min(lo + D.bpp, D.size);
    const lines = [hex(lo) + '-' + hex(hi - 1) + '  ' + K[pixels[starts[row] + x]][0]];
    for (const n of notesIn(lo, hi)) {
      const label = decode(n[3]);
      const target = n[5] !== n[0] ? ' -> ' + hex(n[5]) : '';
      lines.push(K[n[2]][0] + ' ' + hex(n[0]) + '-' + hex(n[1] - 1) + target +
                 (label ? '  ' + label : '') + '  "' + decode(n[4]) + '"');
    }
    tip.textContent = lines.join('\n');
  };
  canvas.addEventListener('mousemove', function (event) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - r.left - LEFT) / S);
    const row = Math.floor((event.clientY - r.top) / (RH + GAP));
    if (x < 0 || row < 0 || row >= D.rows.length || x >= D.rows[row]) return;
    show(row * 65536 + x * D.bpp);
  });
  const wanted = /#at=([0-9A-Fa-f]+)/.exec(location.hash);
  if (wanted) show(parseInt(wanted[1], 16));
  const r = canvas.getBoundingClientRect();
  status.textContent = 'drawn ' + Math.round(r.left + window.scrollX) + ' ' +
      Math.round(r.top + window.scrollY) + ' ' + LEFT + ' ' + RH + ' ' + GAP + ' ' + S + ' ' + D.bpp;
  document.title += ' (drawn)';
})();
)";

void appendLegend(std::string& page) {
  page += "<p id=\"legend\">";
  std::string kinds = "const K=[";
  for (const KindLook& look : kKindLooks) {
    page += "<span><i style=\"background:";
    page += look.color;
    page += "\"></i>";
    page += look.name;
    page += "</span>";
    kinds += "[\"";
    kinds += look.name;
    kinds += "\",\"";
    kinds += look.color;
    kinds += "\"],";
  }
  // In a script element of its own, ahead of the page's script; a const declared at its top level
  // is visible to the later ones.
  page += "</p>\n<script>" + kinds + "];</script>\n";
}

// Cells are plain text: markup in one would show as characters.
void appendRow(std::string& page, std::initializer_list<std::string> cells) {
  page += "<tr>";
  for (const std::string& cell : cells) page += "<td>" + escapeHtml(cell) + "</td>";
  page += "</tr>";
}

// Pads with zeros to digits but never cuts a longer value: 4 with 6 digits gives 000004, 0x123
// with 2 gives 123.
std::string hexText(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Through uint8_t first, since a char may be signed and 0x82 would then fill the upper bits
    // with ones.
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
    // Four digits of 6 bits from 24: "BB" is 0x424200, which gives 16, 36 and 8, so "QkI", and =
    // for the byte that isn't there.
    out += kDigits[n >> 18 & 63];
    out += kDigits[n >> 12 & 63];
    out += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

std::string escapeHtml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Bytes outside printable ASCII become one ? each, so a three-byte UTF-8 character gives
        // three. The test holds whether char is signed or not: such a byte is either below 0x20 or
        // above 0x7E.
        out += c >= 0x20 && c < 0x7F ? c : '?';
    }
  }
  return out;
}
