// node gltf_validate.js NPM_PREFIX DIR...: runs the glTF validator (installed under NPM_PREFIX by
// scripts/bootstrap) over every .glb file under the folders and prints each error and warning it
// finds as "file: CODE at POINTER: message". Exits 1 when any file has one, when the validator is
// missing, or when no file is found; infos and hints pass.
'use strict';
const fs = require('fs');
const path = require('path');

const [prefix, ...dirs] = process.argv.slice(2);
if (!prefix || dirs.length === 0) {
  console.error('usage: node gltf_validate.js NPM_PREFIX DIR...');
  process.exit(2);
}
let validator;
try {
  validator = require(path.join(prefix, 'node_modules', 'gltf-validator'));
} catch (e) {
  console.error(`gltf-validator is not installed under ${prefix}: run scripts/bootstrap (${e.message})`);
  process.exit(1);
}

function glbs(dir) {
  if (!fs.existsSync(dir)) return [];
  const out = [];
  for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) out.push(...glbs(full));
    else if (entry.name.endsWith('.glb')) out.push(full);
  }
  return out.sort();
}

const kError = 0, kWarning = 1, kShownPerCode = 3;
(async () => {
  const files = dirs.flatMap(glbs);
  if (files.length === 0) {
    console.error(`no .glb file under ${dirs.join(', ')}`);
    process.exitCode = 1;
    return;
  }
  let failed = 0;
  for (const file of files) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)),
                                                 {uri: path.basename(file), maxIssues: 0, writeTimestamp: false});
    const findings = report.issues.messages.filter((m) => m.severity === kError || m.severity === kWarning);
    if (findings.length === 0) continue;
    ++failed;
    // The first few of each code, then how many more there are.
    const shown = {};
    for (const m of findings) {
      shown[m.code] = (shown[m.code] || 0) + 1;
      if (shown[m.code] <= kShownPerCode)
        console.log(`${file}: ${m.code} (${m.severity === kError ? 'error' : 'warning'}) at ${m.pointer || '/'}: ${m.message}`);
    }
    for (const [code, count] of Object.entries(shown))
      if (count > kShownPerCode) console.log(`${file}: ${code}: ${count - kShownPerCode} more`);
  }
  console.log(`gltf-validator ${validator.version()}: ${files.length - failed} passed, ${failed} failed`);
  process.exitCode = failed ? 1 : 0;
})().catch((e) => {
  console.error(`gltf-validator failed: ${e}`);
  process.exitCode = 1;
});
