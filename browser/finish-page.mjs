// Finishes a built page folder for installing and playing offline:
//   node browser/finish-page.mjs PAGE_FOLDER ICON_FOLDER
// Copies the web app manifest and the icons (drawn by tools/artgen) beside the
// page, names the build by a hash of everything it is made of, writes that
// name and the files' sizes into kickabout.html (the page shows its download
// as bytes of that total) and writes sw.js, the offline copy of exactly these
// files. Rewrites only what changed, so an unchanged build keeps its file times
// and the server's validators stay valid.
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const [page, icons] = process.argv.slice(2);
if (!page || !icons) {
  console.error('usage: node browser/finish-page.mjs PAGE_FOLDER ICON_FOLDER');
  process.exit(2);
}

function writeIfChanged(file, content) {
  if (existsSync(file) && readFileSync(file).equals(Buffer.from(content))) return;
  writeFileSync(file, content);
}

// The manifest and the icons it names.
const manifestText = readFileSync(join(here, 'manifest.webmanifest'));
writeIfChanged(join(page, 'kickabout.webmanifest'), manifestText);
mkdirSync(join(page, 'icons'), { recursive: true });
const iconNames = readdirSync(icons).filter((f) => f.endsWith('.png')).sort();
const wanted = [
  ...JSON.parse(manifestText).icons.map((i) => i.src),
  'icons/icon-32.png', 'icons/icon-180.png',
];
for (const w of wanted) {
  if (!iconNames.includes(w.replace(/^icons\//, ''))) {
    console.error(`finish-page: ${w} is missing from ${icons}`);
    process.exit(1);
  }
}
for (const name of iconNames) writeIfChanged(join(page, 'icons', name), readFileSync(join(icons, name)));

// The build's name: a hash of every file of it, the page as emscripten made it
// (without what is written into it here).
const MARK = /\/\*build\*\/[\s\S]*?\/\*end\*\//;
const htmlFile = join(page, 'kickabout.html');
const html = readFileSync(htmlFile, 'utf8');
if (!MARK.test(html)) {
  console.error('finish-page: kickabout.html has no /*build*/.../*end*/ place for the build\'s name');
  process.exit(1);
}
const bare = html.replace(MARK, '/*build*/{}/*end*/');
const files = ['kickabout.html', 'kickabout.js', 'kickabout.wasm', 'kickabout.data', 'kickabout.webmanifest',
  ...iconNames.map((n) => `icons/${n}`)];
const hash = createHash('sha256');
for (const f of files) {
  hash.update(f + '\0');
  hash.update(f === 'kickabout.html' ? Buffer.from(bare) : readFileSync(join(page, f)));
}
const version = hash.digest('hex').slice(0, 16);
const sizes = {};
for (const f of ['kickabout.js', 'kickabout.wasm', 'kickabout.data']) sizes[f] = statSync(join(page, f)).size;
writeIfChanged(htmlFile, html.replace(MARK, `/*build*/${JSON.stringify({ version, sizes })}/*end*/`));

const sw = readFileSync(join(here, 'sw.js'), 'utf8')
  .replace("'@VERSION@'", JSON.stringify(version))
  .replace("'@FILES@'", JSON.stringify(files));
writeIfChanged(join(page, 'sw.js'), sw);
console.log(version);
