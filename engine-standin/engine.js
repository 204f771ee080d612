'use strict';
// Stand-in automation engine for development and tests on Linux.
//
// Speaks the engine's line protocol on its standard streams: one JSON object per line; requests carry `id`, `type`
// and an optional `payload`; replies carry the request's `id` and type "result" (or "error" with {code, message});
// events carry no `id`. It announces itself with "engine.ready", answers "ping" with "pong", runs a few demo
// automations, and ends as soon as its standard input closes.
//
// Behaviour can be scripted per request type, so tests can make it misbehave on purpose:
//   HELVO_STANDIN_SCENARIO  a JSON object, inline (starting with "{") or the path of a file holding one:
//     { "ready": true,                 announce "engine.ready" at start (default true)
//       "readyDelayMs": 0,
//       "lineEnding": "\n",            "\r\n" ends every line with CRLF
//       "ignoreStdinClose": false,     keep running after standard input closed
//       "startup": [step],             steps run once at start, after the announcement
//       "handlers": { "<type>": step | [step, ...] } }   a list is used in turn, its last step repeating
//   A step: { "delayMs": n, "jitterMs": n (adds a random 0..n to the delay),
//             "raw": ["verbatim line", ...], "rawBase64": ["bytes written as they are, line ending included"],
//             "events": [{"type", "payload"}], "stderr": ["line"],
//             "stderrBase64": ["bytes written to standard error as they are, line ending included"],
//             "reply": value | "error": {"code", "message"} | "errorPayload": value | "noReply": true |
//             "echoRequest": true (the reply is the request as received) | "echoPayload": true,
//             "replyType": "result", "replyId": "another id", "omitPayload": true,
//             "eventsAfter": [{"type", "payload"}], "exit": code }
//   Inside a step, a string that is exactly "${payload.KEY}" stands for that member of the request's payload (for
//   example the run id that "automation.run" carries), so a scripted run can speak of the run it answers.
//   HELVO_STANDIN_CONTROL  the path of a socket the test listens on (a Unix socket; a named pipe on Windows): the
//   stand-in connects to it at start, before it announces itself, and takes the test's requests there, never on its
//   standard input, so that the program that runs it has no way to them. One JSON object a line, {id, type,
//   payload}, each answered on the same connection with {id, type: "result", payload} or {id, type: "error",
//   payload: {code, message}}:
//   "standin.configure" (merges handlers and options), "standin.emit" (runs its payload as a step, answering once
//   it has run), "standin.info" (argv, environment and working folder), "standin.requests" (the requests received so
//   far, oldest first, at most 200, each {id, type, hasPayload, payload, keys: the payload's member names in written
//   order, nested ones as "a.b"}; a payload {"type": T} keeps only those of type T; every "password" member, and the
//   "key" of "crypto.set_master_key", is given as "sha256:" and its hex digest), "standin.exit" (ends the process at
//   once, without answering), "standin.releasePrompts" (asks the questions held back so far, see "holdPrompts", and
//   stops holding them), "standin.dropSession" {accountId} (that account's "consultation.fetch" answers
//   AUTH_SESSION_LOST until a later "session.attach" for it succeeds).
//   HELVO_STANDIN_STEP_MS  pause between the steps of a demo run (default 400 ms); the scenario member "stepMs"
//   (also through "standin.configure") changes it for the runs started afterwards. The scenario member
//   "holdPrompts" true holds back each question a demo run comes to until "standin.releasePrompts", so a test
//   decides when it is asked.
//
// A completed demo run also writes one patient's records (meta.json, one visit, the patient index and the run's
// run.json) into users/<storageUserId> of the data root, found as helvo finds it (HELVO_DATA_DIR trimmed, else
// helvo/data in the roaming folder). They are sealed as EngineBlobs under the key that the last
// "crypto.set_master_key" gave for that user id, or written as plain JSON when no key was given. Keys stay in
// memory only and are never printed.
//
// "consultation.fetch" {accountId, baseUrl, birimId} answers {consultations}: the scenario member "consultations"
// as given, or four demo requests made 3, 20, 45 and 120 minutes ago (one urgent, one accepted).
// A scenario consultation may give `receivedMinutesAgo` (a number) in place of `receivedAt`: each answer then
// carries the time that many minutes before the request, so waits stay true however long a test runs.
//
// Without a script, the engine also keeps HBYS sessions by account id ("session.attach", "session.authorize",
// "session.close", "session.check", each telling the page through "session.status"), and one demo automation asks
// the user a question through "automation.prompt_request" and waits for "automation.promptResponse".
// An attach with `loginDetection` "user-confirm" stands for the browser login the user finishes by hand: it reports
// "connecting", then "awaiting_user_login", and answers only when "session.authorize" confirms it (true, then
// "connected") or "session.attach.cancel" ends it (`success` false, then "disconnected"). "session.authorize"
// answers a bare truth value: whether such an attach was waiting.
//
// Guided captures, per account: "capture.start" {accountId, url} starts recording ("capture.status" event with
// state "recording"); "capture.status" answers {recording, lastOutcome}; "capture.stop" {accountId, discard} ends
// the recording, discarded (event state "discarded") or kept under a new captureId ("capture.completed" event);
// "capture.read", "capture.write" and "capture.discard" {captureId} read, replace and delete a kept record. A
// written record is refused with code "PII_LINT_FAILED" when one of its texts holds a run of nine or more digits,
// an e-mail address or a date (the record's own startedAt and finishedAt excepted); each finding's `hint` names the
// member, never the value. The scenario member "captureRecord" replaces the demo record's host, requests and
// navigation.
//
// The demos are listed with `version`, `description`, `guide`, `configSchema` and `session` as the page reads them;
// two are visit automations ("vizit-mock" needs no HBYS session, "hematoloji-vizit" has one field of each setting
// type and asks one question). Terminal lifecycle events carry `storageRunId`, `artifactDir` and
// `artifactFileCount`; "demo-gunluk-ozet" also hands back an observation output. A cancelled "hematoloji-vizit"
// run leaves checkpoint.json in its state folder (.config/helvo/dev-state/<id> of the profile); a run started with
// `__helvoCardResume` in its config goes on from it, and a completed run removes it. Log records carry `channel`
// ("user" or "debug") and `timestamp`.
//
// Installed packages: every folder found at start in the profile's .config/helvo/automations and
// .config/helvo/dev-automations is listed by "automation.list" after the demos (`id` the folder name, `name` the
// manifest's, `version` the manifest's when it has one). "automation.packageChanged" answers whether a restart
// would pick the change up (the package's folder exists now or was loaded at start), the package's `sessionKind` (its manifest's, else "desktop-app"), whether an
// HBYS session is open and whether a run is in flight.
//
// Payloads may hold keys and passwords: nothing here ever writes a payload to standard error, and the request
// record keeps only a digest of each password.

const fs = require('fs');
const net = require('net');
const path = require('path');
const crypto = require('crypto');

const CONTROL = process.env.HELVO_STANDIN_CONTROL || '';
let STEP_MS = numberOr(process.env.HELVO_STANDIN_STEP_MS, 400);
// Whether a demo run's questions wait for "standin.releasePrompts".
let holdPrompts = false;

const config = {
  ready: true,
  readyDelayMs: 0,
  lineEnding: '\n',
  ignoreStdinClose: false,
  startup: [],
  handlers: {},
};
const handlerTurns = new Map();

function numberOr(text, fallback) {
  const n = Number(text);
  return text !== undefined && text !== '' && Number.isFinite(n) && n >= 0 ? n : fallback;
}

function note(text) {
  process.stderr.write(`[standin] ${text}\n`);
}

function loadScenario() {
  const source = process.env.HELVO_STANDIN_SCENARIO;
  if (!source || source.trim() === '') return;
  let text = source;
  if (!source.trimStart().startsWith('{')) {
    try {
      text = fs.readFileSync(source, 'utf8');
    } catch (err) {
      note(`senaryo okunamadı: ${source}: ${err.message}`);
      return;
    }
  }
  try {
    merge(JSON.parse(text));
  } catch (err) {
    note(`senaryo geçersiz: ${err.message}`);
  }
}

function merge(scenario) {
  if (!scenario || typeof scenario !== 'object') return;
  for (const key of ['ready', 'readyDelayMs', 'lineEnding', 'ignoreStdinClose', 'startup']) {
    if (key in scenario) config[key] = scenario[key];
  }
  if ('stepMs' in scenario) STEP_MS = numberOr(String(scenario.stepMs), STEP_MS);
  if ('holdPrompts' in scenario) holdPrompts = scenario.holdPrompts === true;
  if ('consultations' in scenario) config.consultations = scenario.consultations;
  if ('captureRecord' in scenario) config.captureRecord = scenario.captureRecord;
  if (scenario.handlers && typeof scenario.handlers === 'object') {
    for (const [type, steps] of Object.entries(scenario.handlers)) {
      config.handlers[type] = steps;
      handlerTurns.delete(type);
    }
  }
}

// ---- output

function writeLine(text) {
  process.stdout.write(text + config.lineEnding);
}

function send(message) {
  writeLine(JSON.stringify(message));
}

function emit(type, payload) {
  const message = { type };
  if (payload !== undefined) message.payload = payload;
  send(message);
}

function reply(id, payload) {
  const message = { id, type: 'result' };
  if (payload !== undefined) message.payload = payload;
  send(message);
}

function replyError(id, code, message) {
  send({ id, type: 'error', payload: { code, message } });
}

// ---- scripted steps

function nextStep(type) {
  const entry = config.handlers[type];
  if (entry === undefined) return undefined;
  if (!Array.isArray(entry)) return entry;
  if (entry.length === 0) return undefined;
  const turn = handlerTurns.get(type) || 0;
  handlerTurns.set(type, turn + 1);
  return entry[Math.min(turn, entry.length - 1)];
}

// "${payload.KEY}" strings replaced by the request's payload members, everywhere inside `value`.
function fillIn(value, request) {
  if (typeof value === 'string') {
    const match = /^\$\{payload\.([^}]+)\}$/.exec(value);
    if (!match) return value;
    const payload = request && request.payload && typeof request.payload === 'object' ? request.payload : {};
    return payload[match[1]] === undefined ? null : payload[match[1]];
  }
  if (Array.isArray(value)) return value.map((item) => fillIn(item, request));
  if (value && typeof value === 'object') {
    const out = {};
    for (const [key, item] of Object.entries(value)) out[key] = fillIn(item, request);
    return out;
  }
  return value;
}

// Runs one step; `done` is called once it has run (a step that ends the process never gets there).
function runStep(rawStep, request, done) {
  const step = request ? fillIn(rawStep, request) : rawStep;
  const go = () => {
    for (const line of step.raw || []) writeLine(String(line));
    for (const bytes of step.rawBase64 || []) process.stdout.write(Buffer.from(String(bytes), 'base64'));
    for (const event of step.events || []) emit(event.type, event.payload);
    if (request && !step.noReply) {
      const id = step.replyId !== undefined ? step.replyId : request.id;
      if (step.error !== undefined) {
        send({ id, type: 'error', payload: step.error });
      } else if (step.errorPayload !== undefined || step.omitPayload) {
        const message = { id, type: 'error' };
        if (!step.omitPayload) message.payload = step.errorPayload;
        if (step.replyType !== undefined) message.type = step.replyType;
        send(message);
      } else {
        const message = { id, type: step.replyType || 'result' };
        if (step.echoRequest) message.payload = request;
        else if (step.echoPayload) message.payload = request.payload;
        else if (step.reply !== undefined) message.payload = step.reply;
        send(message);
      }
    }
    for (const event of step.eventsAfter || []) emit(event.type, event.payload);
    for (const line of step.stderr || []) process.stderr.write(String(line) + '\n');
    for (const bytes of step.stderrBase64 || []) process.stderr.write(Buffer.from(String(bytes), 'base64'));
    if (typeof step.exit === 'number') process.exit(step.exit);
    if (done) done();
  };
  const delay = numberOr(step.delayMs, 0) + Math.random() * numberOr(step.jitterMs, 0);
  if (delay > 0) setTimeout(go, delay);
  else go();
}

// ---- demo automations

const DEMOS = [
  {
    id: 'demo-hasta-listesi',
    name: 'Hasta listesi dökümü',
    category: 'Örnek',
    patients: ['Hasta A', 'Hasta B', 'Hasta C'],
    fails: false,
    // The one patient whose records a completed run leaves in the user's data folder.
    record: {
      id: '100001',
      ad: 'Hasta A',
      meta: { yas: 54, cinsiyet: 'K', servis: 'Dahiliye', oda: '12', yatak: '2' },
      unit: { id: 7, name: 'Dahiliye' },
    },
  },
  {
    id: 'demo-gunluk-ozet',
    name: 'Günlük servis özeti',
    category: 'Örnek',
    patients: ['Hasta D', 'Hasta E'],
    fails: false,
    // The one patient whose records a completed run leaves in the user's data folder.
    record: {
      id: '100004',
      ad: 'Hasta D',
      meta: { yas: 71, cinsiyet: 'E', servis: 'Kardiyoloji', oda: '3', yatak: '1' },
      unit: { id: 9, name: 'Kardiyoloji' },
    },
    // Works on the desktop application through the agent, not in an HBYS session.
    session: { kind: 'desktop-app' },
    observation: true,
  },
  {
    id: 'demo-onayli-liste',
    name: 'Onaylı hasta listesi',
    category: 'Örnek',
    patients: ['Hasta G', 'Hasta H'],
    fails: false,
    // The one patient whose records a completed run leaves in the user's data folder.
    record: {
      id: '100007',
      ad: 'Hasta G',
      meta: { yas: 38, cinsiyet: 'K', servis: 'Genel Cerrahi', oda: '21', yatak: '4' },
      unit: { id: 4, name: 'Genel Cerrahi' },
    },
    // Asked before the first patient; "iptal" cancels the run, any other answer goes on.
    prompt: {
      question: 'Hangi servis işlensin?',
      options: {
        type: 'select',
        defaultValue: 'dahiliye',
        options: [
          { value: 'dahiliye', label: 'Dahiliye' },
          { value: 'cerrahi', label: 'Cerrahi' },
          { value: 'iptal', label: 'Vazgeç' },
        ],
      },
    },
  },
  {
    id: 'demo-hatali',
    name: 'Hata veren örnek',
    category: 'Örnek',
    patients: ['Hasta F'],
    fails: true,
    // The one patient whose records a completed run leaves in the user's data folder.
    record: {
      id: '100006',
      ad: 'Hasta F',
      meta: { yas: 63, cinsiyet: 'E', servis: 'Nöroloji', oda: '5', yatak: '3' },
      unit: { id: 11, name: 'Nöroloji' },
    },
  },
  {
    id: 'vizit-mock',
    name: 'Örnek Vizit',
    category: 'vizit',
    version: '1.0.0',
    description: 'HBYS oturumu gerekmeden örnek hastalarla vizit raporu hazırlar.',
    guide: 'Ayarlardan en az bir birim seçin, sonra Çalıştır ile başlatın.',
    noSession: true,
    configSchema: {
      birimler: { type: 'birim-select', label: 'Birimler', required: true, hint: 'Vizit yapılacak birimler' },
    },
    patients: ['Örnek Hasta 1', 'Örnek Hasta 2'],
    fails: false,
    record: {
      id: '200001',
      ad: 'Örnek Hasta 1',
      meta: { yas: 47, cinsiyet: 'E', servis: 'Enfeksiyon', oda: '8', yatak: '1' },
      unit: { id: 1529, name: 'Enfeksiyon Hast. Konsültasyon' },
    },
  },
  {
    id: 'hematoloji-vizit',
    name: 'Hematoloji Vizit',
    category: 'vizit',
    version: '2.3.1',
    description: 'Hematoloji servisindeki hastaların lab, vital ve notlarını tek vizit raporunda toplar.',
    guide: 'HBYS oturumu açıkken çalışır. Yarıda kalırsa kaldığı yerden sürdürülebilir.',
    session: { kind: 'hbys-web' },
    configSchema: {
      birimler: {
        type: 'birim-select',
        label: 'Birimler',
        required: true,
        hint: 'Vizit yapılacak hematoloji birimleri',
        filter: 'Hematoloji',
      },
      rapor: {
        type: 'select',
        label: 'Rapor türü',
        default: 'kisa',
        hint: 'Raporun ayrıntı düzeyi',
        options: [
          { value: 'kisa', label: 'Kısa' },
          { value: 'ayrintili', label: 'Ayrıntılı' },
        ],
      },
      bolumler: {
        type: 'multi-select',
        label: 'Bölümler',
        default: ['lab', 'vital'],
        hint: 'Rapora girecek bölümler',
        options: [
          { value: 'lab', label: 'Laboratuvar' },
          { value: 'vital', label: 'Vital bulgular' },
          { value: 'notlar', label: 'Doktor notları' },
        ],
      },
      kulturler: { type: 'boolean', label: 'Kültür sonuçları', default: true, hint: 'Kültür sonuçlarını ekle' },
      hastaSiniri: { type: 'number', label: 'Hasta sınırı', default: 0, hint: 'En çok bu kadar hasta işlenir' },
      not: { type: 'text', label: 'Rapor notu', hint: 'Raporun başına eklenecek not' },
    },
    patients: ['Hasta K', 'Hasta L', 'Hasta M', 'Hasta N'],
    fails: false,
    pace: 4,
    // A cancelled run keeps its place in the package's state folder; a resumed run goes on from there.
    checkpoints: true,
    record: {
      id: '100011',
      ad: 'Hasta K',
      meta: { yas: 66, cinsiyet: 'K', servis: 'Hematoloji', oda: '14', yatak: '1' },
      unit: { id: 1463, name: 'Hematoloji Servisi' },
    },
    prompt: {
      question: 'Hangi hasta grubu işlensin?',
      options: {
        type: 'select',
        options: [
          { value: 'yatan', label: 'Yatan hastalar' },
          { value: 'tumu', label: 'Tüm hastalar' },
        ],
      },
    },
  },
];

// The member of `automation.list` that describes a demo.
function listEntry(d) {
  const entry = { id: d.id, name: d.name, category: d.category, version: d.version || '0.1.0' };
  entry.description = d.description || `${d.name} (örnek otomasyon)`;
  if (d.guide) entry.guide = d.guide;
  if (d.configSchema) entry.configSchema = d.configSchema;
  if (!d.noSession) entry.session = d.session || { kind: 'hbys-web' };
  return entry;
}

// What an observation run of the desktop agent hands back: the folder to send, what was recorded and what could
// not be read.
function observationOutput(dir) {
  const base = dir || path.join(require('os').tmpdir(), 'gozlem');
  return {
    dir: base,
    sendDir: path.join(base, 'gonderilecek'),
    files: ['ozet.md', 'ekranlar.json'],
    findings: [{ file: 'ozet.md', kind: 'tc-kimlik' }],
    screens: [
      { id: 1, window: 'Hasta Listesi', mdiChild: null, visits: 3 },
      { id: 2, window: 'Hasta Kartı', mdiChild: 'Lab Sonuçları', visits: 2 },
    ],
    interruptions: [{ className: '#32770', kind: 'uyarı', buttons: ['Tamam'], count: 1 }],
    transitions: 4,
    marks: 1,
    events: 12,
    mapWritten: true,
    mapProblem: null,
    zipPath: path.join(base, 'gonderilecek.zip'),
    unreadable: { clicks: 0, unboundClicks: 1, truncatedSkeletons: 0, screenErrors: 0, dropped: 2, targetGone: false },
  };
}

// ---- patient records of a demo run

// The last key "crypto.set_master_key" gave, per user id (32 bytes each). Memory only.
const masterKeys = new Map();

function rememberMasterKey(payload) {
  if (!payload || typeof payload !== 'object' || typeof payload.userId !== 'string') return;
  const key = typeof payload.key === 'string' ? Buffer.from(payload.key, 'base64') : Buffer.alloc(0);
  if (key.length === 32 && key.toString('base64') === payload.key) masterKeys.set(payload.userId, key);
  else masterKeys.delete(payload.userId);
}

// The same rule helvo applies to an id that becomes a folder name.
function isPathSafeId(id) {
  if (typeof id !== 'string' || id === '' || id === '.' || id === '..') return false;
  return !/[\u0000-\u001f\u007f-\u009f/\\]/.test(id);
}

function dataRoot() {
  const fromEnv = (process.env.HELVO_DATA_DIR || '').trim();
  if (fromEnv !== '') return fromEnv;
  const absolute = (value) => (value && path.isAbsolute(value) ? value : null);
  const home = absolute(process.env.HOME);
  const roaming = absolute(process.env.XDG_CONFIG_HOME) || (home ? path.join(home, '.config') : '.');
  return path.join(roaming, 'helvo', 'data');
}

// EngineBlob: 0x01 | nonce(12) | ciphertext | tag(16), AES-256-GCM without associated data.
function sealEngineBlob(key, plain) {
  const nonce = crypto.randomBytes(12);
  const cipher = crypto.createCipheriv('aes-256-gcm', key, nonce);
  const body = Buffer.concat([cipher.update(plain), cipher.final()]);
  return Buffer.concat([Buffer.from([1]), nonce, body, cipher.getAuthTag()]);
}

function openEngineBlob(key, blob) {
  const decipher = crypto.createDecipheriv('aes-256-gcm', key, blob.subarray(1, 13));
  decipher.setAuthTag(blob.subarray(blob.length - 16));
  return Buffer.concat([decipher.update(blob.subarray(13, blob.length - 16)), decipher.final()]);
}

// All or nothing: a temporary file beside the target, then a rename.
function writeRecord(file, value, key) {
  const plain = Buffer.from(JSON.stringify(value, null, 2), 'utf8');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const temp = `${file}.${process.pid}.tmp`;
  fs.writeFileSync(temp, key ? sealEngineBlob(key, plain) : plain);
  fs.renameSync(temp, file);
}

// A stored record's value; null when there is none; throws when it exists but cannot be read with `key`.
function readRecord(file, key) {
  let bytes;
  try {
    bytes = fs.readFileSync(file);
  } catch (err) {
    if (err.code === 'ENOENT') return null;
    throw err;
  }
  if (bytes.length > 0 && bytes[0] === 1) {
    if (!key) throw new Error('şifreli kayıt, anahtar yok');
    bytes = openEngineBlob(key, bytes);
  }
  return JSON.parse(bytes.toString('utf8'));
}

function writePatientRecords(run) {
  const userId = run.request.payload && run.request.payload.storageUserId;
  if (userId === null || userId === undefined) return;
  if (!isPathSafeId(userId) || !isPathSafeId(run.runId)) {
    note('hasta kaydı yazılmadı: geçersiz kullanıcı veya koşu kimliği');
    return;
  }
  const key = masterKeys.get(userId) || null;
  const folder = path.join(dataRoot(), 'users', userId);
  const patient = run.demo.record;
  const ts = run.finishedAt;
  try {
    const patientDir = path.join(folder, 'patients', patient.id);
    writeRecord(path.join(patientDir, 'meta.json'), Object.assign({ ad: patient.ad }, patient.meta), key);
    writeRecord(
      path.join(patientDir, 'visits', `${run.runId}.json`),
      {
        automationId: run.demo.id,
        runId: run.runId,
        ts,
        unit: { id: patient.unit.id, name: patient.unit.name },
        extras: { ozet: `${run.demo.name}: ${patient.ad}` },
      },
      key,
    );
    const indexFile = path.join(folder, '.index', 'patients.json');
    let index = null;
    try {
      index = readRecord(indexFile, key) || {};
    } catch (err) {
      note(`hasta dizini okunamadı, olduğu gibi bırakıldı: ${err.message}`);
    }
    if (index && typeof index === 'object' && !Array.isArray(index)) {
      index[patient.id] = { ad: patient.ad, lastVisit: ts.slice(0, 10), lastVisitTs: ts };
      writeRecord(indexFile, index, key);
    }
    writeRecord(
      path.join(folder, 'runs', run.runId, 'run.json'),
      {
        meta: {
          automationId: run.demo.id,
          category: run.demo.category,
          startedAt: run.startedAt,
          finishedAt: ts,
          hastaSayisi: 1,
        },
        patientIds: [patient.id],
      },
      key,
    );
  } catch (err) {
    note(`hasta kaydı yazılamadı: ${err.message}`);
  }
}

// ---- installed packages

function packageRoots() {
  const home = process.env.HOME && path.isAbsolute(process.env.HOME) ? process.env.HOME : null;
  if (!home) return [];
  return ['automations', 'dev-automations'].map((name) => path.join(home, '.config', 'helvo', name));
}

function readManifest(folder) {
  try {
    const value = JSON.parse(fs.readFileSync(path.join(folder, 'manifest.json'), 'utf8'));
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch (err) {
    return {};
  }
}

// The package folders present now, in store order; folders whose names begin with "." are work in progress.
function findPackages() {
  const found = [];
  for (const root of packageRoots()) {
    let names = [];
    try {
      names = fs.readdirSync(root, { withFileTypes: true }).filter((d) => d.isDirectory() && !d.name.startsWith('.'));
    } catch (err) {
      continue;
    }
    for (const entry of names.map((d) => d.name).sort()) {
      const manifest = readManifest(path.join(root, entry));
      const p = { id: entry, name: typeof manifest.name === 'string' ? manifest.name : entry, folder: path.join(root, entry) };
      if (typeof manifest.version === 'string') p.version = manifest.version;
      found.push(p);
    }
  }
  return found;
}

const loadedPackages = findPackages();

function packageChanged(payload) {
  const id = payload && typeof payload === 'object' ? payload.automationId : undefined;
  let folder = null;
  if (isPathSafeId(id)) {
    folder = packageRoots()
      .map((root) => path.join(root, id))
      .find((candidate) => fs.existsSync(candidate)) || null;
  }
  const manifest = folder ? readManifest(folder) : {};
  return {
    restartNeeded: folder !== null || loadedPackages.some((p) => p.id === id),
    sessionKind: typeof manifest.sessionKind === 'string' ? manifest.sessionKind : 'desktop-app',
    hbysSessionOpen: sessions.size > 0,
    running: currentRun !== null,
  };
}

let currentRun = null;
// Questions waiting for the user's answer: promptId -> function(value).
const openPrompts = new Map();
// HBYS sessions: accountId -> {url, username}.
const sessions = new Map();
// What the engine was asked, for tests (see "standin.requests").
const received = [];
let promptCounter = 0;
// Questions held back while "holdPrompts" is on: each asks its question when called.
let heldPrompts = [];

function folderStamp(date) {
  // 2026-03-04T10:20:30.456Z -> 2026-03-04T10-20-30-456Z
  return date.toISOString().replace(/:/g, '-').replace('.', '-');
}

function writeRunJson(run, status, progress) {
  if (!run.dir) return;
  const record = {
    automationId: run.demo.id,
    automationName: run.demo.name,
    category: run.demo.category,
    startedAt: run.startedAt,
    status,
    progress,
  };
  if (run.finishedAt) record.finishedAt = run.finishedAt;
  record.fileCount = run.files;
  fs.writeFileSync(path.join(run.dir, '_run.json'), JSON.stringify(record, null, 2));
}

function startRun(request) {
  const payload = request.payload && typeof request.payload === 'object' ? request.payload : {};
  const demo = DEMOS.find((d) => d.id === payload.automationId);
  if (!demo) {
    replyError(request.id, 'AUTOMATION_NOT_FOUND', `Otomasyon bulunamadı: ${String(payload.automationId)}`);
    return;
  }
  if (currentRun) {
    replyError(request.id, 'RUN_IN_PROGRESS', 'Başka bir otomasyon çalışıyor.');
    return;
  }
  const runId = typeof payload.runId === 'string' ? payload.runId : crypto.randomUUID();
  const started = new Date();
  const run = {
    request,
    runId,
    demo,
    startedAt: started.toISOString(),
    finishedAt: null,
    dir: null,
    files: 0,
    cancelled: false,
    timer: null,
    state: 'running',
  };
  currentRun = run;

  const root = (process.env.HELVO_OUTPUT_ROOT || '').trim() ? process.env.HELVO_OUTPUT_ROOT : null;
  if (root) {
    try {
      run.dir = path.join(root, demo.id, `${folderStamp(started)}__${runId.slice(0, 8)}`);
      fs.mkdirSync(run.dir, { recursive: true });
      writeRunJson(run, 'running', 0);
    } catch (err) {
      note(`çıktı klasörü yazılamadı: ${err.message}`);
      run.dir = null;
    }
  } else {
    note('HELVO_OUTPUT_ROOT yok; çıktı yazılmayacak');
  }

  const lifecycle = (phase, extra) =>
    emit('automation.lifecycle', Object.assign({ runId, automationId: demo.id, phase }, extra || {}));
  const log = (level, message, channel) => {
    const at = new Date().toISOString();
    emit('automation.log', { runId, level, message, channel: channel || 'user', timestamp: at, ts: at });
  };
  const progress = (percent, message) => emit('automation.progress', { runId, percent, message });

  lifecycle('started');
  log('info', `${demo.name} başladı`);

  const total = demo.patients.length;
  // Each patient of a visit takes a few steps' time, so a user can stop a run half-way.
  const pace = STEP_MS * (demo.pace || 1);
  let index = 0;
  const config = payload.config && typeof payload.config === 'object' ? payload.config : {};
  const checkpoint = demo.checkpoints ? checkpointFile(demo.id) : null;
  if (checkpoint && config.__helvoCardResume === true) {
    const saved = readCheckpoint(checkpoint);
    if (saved && Number.isInteger(saved.index) && saved.index >= 0 && saved.index <= total) {
      index = saved.index;
      log('info', `Kaldığı yerden sürüyor (${index}/${total})`);
    }
  }
  log('debug', `ayarlar: ${Object.keys(config).sort().join(', ') || 'yok'}`, 'debug');
  const finish = (phase, errorMessage) => {
    run.finishedAt = new Date().toISOString();
    run.state = phase;
    currentRun = null;
    if (run.promptId) {
      openPrompts.delete(run.promptId);
      emit('automation.prompt_closed', { promptId: run.promptId });
      run.promptId = null;
    }
    const percent = phase === 'completed' ? 100 : Math.round((index / total) * 100);
    try {
      writeRunJson(run, phase, percent);
    } catch (err) {
      note(`_run.json yazılamadı: ${err.message}`);
    }
    const data = { storageRunId: runId, artifactDir: run.dir, artifactFileCount: run.files, patientCount: total };
    if (checkpoint && phase === 'cancelled') writeCheckpoint(checkpoint, index);
    if (checkpoint && phase === 'completed') removeCheckpoint(checkpoint);
    if (phase === 'completed') {
      writePatientRecords(run);
      if (demo.observation) data.observationOutput = observationOutput(run.dir);
      lifecycle('completed', { runResult: { data } });
    } else {
      lifecycle(phase, { runResult: { data }, error: { message: errorMessage } });
    }
    reply(request.id, { runId, status: phase });
  };

  const ask = (then) => {
    if (holdPrompts) {
      heldPrompts.push(() => ask(then));
      return;
    }
    promptCounter += 1;
    const promptId = `soru-${promptCounter}`;
    run.promptId = promptId;
    // `cancelled`: the run was stopped while it asked; the question closes without an answer.
    openPrompts.set(promptId, (value, cancelled = false) => {
      run.promptId = null;
      emit('automation.prompt_closed', { promptId });
      if (!cancelled) log('info', `Yanıt alındı: ${JSON.stringify(value)}`);
      if (value === 'iptal') run.cancelled = true;
      run.timer = setTimeout(then, pace);
    });
    emit('automation.prompt_request', Object.assign({ runId, promptId }, demo.prompt));
  };

  const step = () => {
    if (run.cancelled) {
      log('warn', 'Kullanıcı çalışmayı durdurdu');
      finish('cancelled', 'Çalışma iptal edildi');
      return;
    }
    if (demo.fails && index === total) {
      log('error', 'Örnek hata: HBYS yanıt vermedi');
      finish('failed', 'HBYS yanıt vermedi (örnek hata)');
      return;
    }
    if (index === total) {
      if (run.dir) {
        const lines = demo.patients.map((p, i) => `${i + 1};${p}`).join('\n');
        try {
          fs.writeFileSync(path.join(run.dir, 'hastalar.csv'), `sira;hasta\n${lines}\n`);
          fs.writeFileSync(path.join(run.dir, 'rapor.txt'), `${demo.name}\n${total} hasta işlendi.\n`);
          run.files = 2;
        } catch (err) {
          note(`çıktı yazılamadı: ${err.message}`);
        }
      }
      progress(100, 'Tamamlandı');
      log('info', `${total} hasta işlendi`);
      finish('completed');
      return;
    }
    const patient = demo.patients[index];
    index += 1;
    progress(Math.round(((index - 0.5) / total) * 100), `${patient} işleniyor (${index}/${total})`);
    log('debug', `hasta ${index}/${total} okunuyor`, 'debug');
    log(index === total ? 'ok' : 'info', `${patient} işlendi`);
    run.timer = setTimeout(step, pace);
  };
  if (demo.prompt) run.timer = setTimeout(() => ask(step), pace);
  else run.timer = setTimeout(step, pace);
}

// ---- checkpoints of interrupted runs, in the package's state folder as helvo finds it

function checkpointFile(automationId) {
  const home = process.env.HOME && path.isAbsolute(process.env.HOME) ? process.env.HOME : null;
  if (!home || !isPathSafeId(automationId)) return null;
  return path.join(home, '.config', 'helvo', 'dev-state', automationId, 'checkpoint.json');
}

function readCheckpoint(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (err) {
    return null;
  }
}

function writeCheckpoint(file, index) {
  try {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, JSON.stringify({ index, updatedAt: new Date().toISOString() }));
  } catch (err) {
    note(`checkpoint yazılamadı: ${err.message}`);
  }
}

function removeCheckpoint(file) {
  try {
    fs.rmSync(file, { force: true });
  } catch (err) {
    note(`checkpoint silinemedi: ${err.message}`);
  }
}

function cancelRun() {
  if (!currentRun) return false;
  currentRun.cancelled = true;
  // A run waiting for an answer goes on at once to its end.
  const waiting = currentRun.promptId && openPrompts.get(currentRun.promptId);
  if (waiting) {
    openPrompts.delete(currentRun.promptId);
    waiting(null, true);
  }
  return true;
}

// ---- HBYS sessions

function sessionStatus(accountId, state, message) {
  emit('session.status', { accountId, state, message: message || '' });
}

// Attaches waiting for the user's confirmation, by account id: the request to answer once it ends.
const waitingAttaches = new Map();

function attachSession(request) {
  const payload = request.payload && typeof request.payload === 'object' ? request.payload : {};
  const accountId = String(payload.accountId);
  sessionStatus(accountId, 'connecting');
  if (payload.loginDetection === 'user-confirm') {
    // A newer attach for the same account replaces the one that waited.
    endWaitingAttach(accountId, { success: false, error: 'Yerine yeni bir yetkilendirme başladı.', code: 'CANCELLED' });
    waitingAttaches.set(accountId, { id: request.id, url: payload.url });
    sessionStatus(accountId, 'awaiting_user_login');
    return;
  }
  const login = payload.silentLogin;
  if (login && typeof login === 'object') {
    sessionStatus(accountId, 'logging_in');
    if (!login.username || !login.password) {
      const error = 'Kullanıcı adı veya şifre hatalı.';
      sessionStatus(accountId, 'error', error);
      reply(request.id, { success: false, error, code: 'AUTH_INVALID_CREDENTIALS' });
      return;
    }
  }
  connectSession(accountId, payload.url, login && login.username ? String(login.username) : null);
  reply(request.id, { success: true, error: null, code: null });
}

function connectSession(accountId, url, username) {
  sessions.set(accountId, { url, username });
  droppedSessions.delete(accountId);
  sessionStatus(accountId, 'connected');
}

// Answers a waiting attach with `result`; false when none waited.
function endWaitingAttach(accountId, result) {
  const waiting = waitingAttaches.get(accountId);
  if (!waiting) return false;
  waitingAttaches.delete(accountId);
  reply(waiting.id, result);
  return true;
}

function authorizeSession(request) {
  const accountId = accountOf(request);
  const waiting = waitingAttaches.get(accountId);
  if (!waiting) {
    reply(request.id, false);
    return;
  }
  connectSession(accountId, waiting.url, null);
  endWaitingAttach(accountId, { success: true, error: null, code: null });
  reply(request.id, true);
}

function cancelAttach(request) {
  const accountId = accountOf(request);
  if (endWaitingAttach(accountId, { success: false, error: 'Yetkilendirme iptal edildi.', code: 'CANCELLED' })) {
    sessionStatus(accountId, 'disconnected', 'Yetkilendirme iptal edildi.');
  }
  reply(request.id, null);
}

// ---- guided captures

const recordings = new Map(); // accountId -> the record being made
const lastOutcomes = new Map(); // accountId -> {kind, captureId?, message?}
const keptCaptures = new Map(); // captureId -> record
let captureCount = 0;

function payloadOf(request) {
  return request.payload && typeof request.payload === 'object' && !Array.isArray(request.payload) ? request.payload : {};
}

function demoCaptureParts(url) {
  let host = String(url);
  try {
    host = new URL(String(url)).host || host;
  } catch {
    // not an address: kept as given
  }
  const given = config.captureRecord && typeof config.captureRecord === 'object' ? config.captureRecord : {};
  return {
    host: 'host' in given ? given.host : host,
    requests:
      'requests' in given
        ? given.requests
        : [
            { method: 'GET', path: '/api/servis/hastalar', query: { birimId: '12' }, status: 200 },
            { method: 'POST', path: '/api/konsultasyon/liste', query: {}, status: 200 },
          ],
    navigation:
      'navigation' in given
        ? given.navigation
        : [
            { path: '/masaustu', title: 'Masaüstü' },
            { path: '/servis/hasta-listesi', title: 'Hasta Listesi' },
          ],
  };
}

function startCapture(request) {
  const payload = payloadOf(request);
  const accountId = String(payload.accountId);
  if (typeof payload.url !== 'string' || payload.url.trim() === '') {
    reply(request.id, { success: false, error: 'Gezinme adresi boş olamaz.' });
    return;
  }
  lastOutcomes.delete(accountId);
  recordings.set(accountId, { startedAt: new Date().toISOString(), ...demoCaptureParts(payload.url) });
  emit('capture.status', { accountId, state: 'recording', message: '' });
  reply(request.id, { success: true, error: null });
}

function captureStatus(request) {
  const accountId = accountOf(request);
  const answer = { recording: recordings.has(accountId) };
  if (lastOutcomes.has(accountId)) answer.lastOutcome = lastOutcomes.get(accountId);
  reply(request.id, answer);
}

function stopCapture(request) {
  const payload = payloadOf(request);
  const accountId = String(payload.accountId);
  const recording = recordings.get(accountId);
  if (!recording) {
    reply(request.id, { success: false, error: 'Süren bir gezinme kaydı yok.' });
    return;
  }
  recordings.delete(accountId);
  if (payload.discard === true) {
    lastOutcomes.set(accountId, { kind: 'discarded' });
    emit('capture.status', { accountId, state: 'discarded', message: 'Gezinme kaydı silindi.' });
    reply(request.id, { success: true, error: null });
    return;
  }
  const captureId = `cap-${++captureCount}-${crypto.randomBytes(4).toString('hex')}`;
  const { startedAt, ...rest } = recording;
  keptCaptures.set(captureId, { host: rest.host, startedAt, finishedAt: new Date().toISOString(),
    requests: rest.requests, navigation: rest.navigation });
  lastOutcomes.set(accountId, { kind: 'completed', captureId });
  emit('capture.completed', { accountId, captureId });
  reply(request.id, { success: true, error: null, captureId });
}

function readCapture(request) {
  const id = String(payloadOf(request).captureId);
  const capture = keptCaptures.get(id);
  if (!capture) reply(request.id, { success: false, error: `Kayıt bulunamadı: ${id}` });
  else reply(request.id, { success: true, error: null, capture });
}

const PII_CHECKS = [
  [/\d{9,}/, '9+ haneli sayı'],
  [/[\w.+-]+@[\w-]+\.[\w.]+/, 'e-posta'],
  [/\b\d{1,2}[./-]\d{1,2}[./-]\d{4}\b|\b\d{4}-\d{2}-\d{2}\b/, 'tarih'],
];

// Every text (and number) of a record with its member path; the record's own times are not the user's data.
function lintFindings(value, at, out) {
  if (typeof value === 'string' || typeof value === 'number') {
    const text = String(value);
    for (const [pattern, kind] of PII_CHECKS) {
      if (pattern.test(text)) out.push({ path: at, kind, hint: `${at}: ${kind}` });
    }
  } else if (Array.isArray(value)) {
    value.forEach((item, i) => lintFindings(item, `${at}[${i}]`, out));
  } else if (value && typeof value === 'object') {
    for (const [key, item] of Object.entries(value)) {
      if (at === '' && (key === 'startedAt' || key === 'finishedAt')) continue;
      lintFindings(item, at === '' ? key : `${at}.${key}`, out);
    }
  }
  return out;
}

function writeCapture(request) {
  const payload = payloadOf(request);
  const id = String(payload.captureId);
  if (!keptCaptures.has(id)) {
    reply(request.id, { success: false, error: `Kayıt bulunamadı: ${id}`, code: 'NOT_FOUND' });
    return;
  }
  const capture = payload.capture;
  if (!capture || typeof capture !== 'object' || Array.isArray(capture)) {
    reply(request.id, { success: false, error: 'Kayıt bir nesne olmalı.', code: 'INVALID' });
    return;
  }
  const findings = lintFindings(capture, '', []);
  if (findings.length > 0) {
    reply(request.id, {
      success: false,
      error: 'Kayıtta kişisel veri olabilecek desen bulundu.',
      code: 'PII_LINT_FAILED',
      findings,
    });
    return;
  }
  keptCaptures.set(id, capture);
  reply(request.id, { success: true, error: null });
}

// ---- consultations

// Accounts whose HBYS session a test has dropped ("standin.dropSession").
const droppedSessions = new Set();

function demoConsultations() {
  const minutesAgo = (m) => new Date(Date.now() - m * 60000).toISOString();
  const base = (id, minutes, priority, status, department, reason) => ({
    id,
    receivedAt: minutesAgo(minutes),
    department: 'Kardiyoloji',
    patientRef: `P-${id}`,
    priority,
    status,
    requestingDept: department,
    requestingBranch: 'Dahiliye',
    patientAge: 40 + minutes % 37,
    triage: priority === 'urgent' ? 'Kırmızı' : 'Yeşil',
    istemSebebi: reason,
  });
  return [
    base('K-1001', 3, 'urgent', 'pending', 'Acil Servis', 'Göğüs ağrısı'),
    base('K-1002', 20, 'normal', 'pending', 'Genel Cerrahi', 'Ameliyat öncesi değerlendirme'),
    base('K-1003', 45, 'normal', 'accepted', 'Nöroloji', 'Çarpıntı'),
    base('K-1004', 120, 'normal', 'pending', 'Ortopedi', ''),
  ];
}

function relativeToNow(list) {
  if (!Array.isArray(list)) return list;
  const now = Date.now();
  return list.map((c) => {
    if (!c || typeof c !== 'object' || typeof c.receivedMinutesAgo !== 'number') return c;
    const { receivedMinutesAgo, ...rest } = c;
    return { ...rest, receivedAt: new Date(now - receivedMinutesAgo * 60000).toISOString() };
  });
}

function fetchConsultations(request) {
  const payload = request.payload;
  const valid =
    payload && typeof payload === 'object' && !Array.isArray(payload) &&
    typeof payload.accountId === 'string' && typeof payload.baseUrl === 'string' &&
    Number.isInteger(payload.birimId) && payload.birimId >= 0 && payload.birimId <= 4294967295;
  if (!valid) {
    replyError(request.id, 'BAD_REQUEST', 'consultation.fetch: accountId, baseUrl ve birimId gerekli');
    return;
  }
  if (droppedSessions.has(payload.accountId)) {
    replyError(request.id, 'AUTH_SESSION_LOST', 'HBYS oturumu düştü (CORE-00012)');
    return;
  }
  const list = 'consultations' in config ? relativeToNow(config.consultations) : demoConsultations();
  reply(request.id, { consultations: list });
}

function accountOf(request) {
  return request.payload && typeof request.payload === 'object' ? String(request.payload.accountId) : 'undefined';
}

// ---- request record

function digestPasswords(value) {
  if (Array.isArray(value)) return value.map(digestPasswords);
  if (value && typeof value === 'object') {
    const out = {};
    for (const [key, item] of Object.entries(value)) {
      out[key] =
        key === 'password' && typeof item === 'string'
          ? 'sha256:' + crypto.createHash('sha256').update(item, 'utf8').digest('hex')
          : digestPasswords(item);
    }
    return out;
  }
  return value;
}

// The member names of every object inside `value`, in the order the line wrote them ("a", "a.b", ...).
function keyOrder(value, prefix, out) {
  if (value && typeof value === 'object' && !Array.isArray(value)) {
    for (const [key, item] of Object.entries(value)) {
      out.push(prefix + key);
      keyOrder(item, `${prefix}${key}.`, out);
    }
  }
  return out;
}

function remember(request) {
  const entry = { id: request.id, type: request.type, hasPayload: 'payload' in request, keys: keyOrder(request.payload, '', []) };
  if ('payload' in request) entry.payload = digestPasswords(request.payload);
  // A master key is kept as its digest only, like a password.
  if (request.type === 'crypto.set_master_key' && entry.payload && typeof entry.payload.key === 'string') {
    entry.payload.key = 'sha256:' + crypto.createHash('sha256').update(entry.payload.key, 'utf8').digest('hex');
  }
  received.push(entry);
  if (received.length > 200) received.shift();
}

// ---- requests

function builtIn(request) {
  const { id, type } = request;
  switch (type) {
    case 'ping':
      reply(id, 'pong');
      return;
    case 'automation.list':
      reply(
        id,
        DEMOS.map(listEntry).concat(
          loadedPackages.map((p) => ({ id: p.id, name: p.name, ...(p.version === undefined ? {} : { version: p.version }) })),
        ),
      );
      return;
    case 'automation.run':
      startRun(request);
      return;
    case 'automation.status':
      reply(id, {
        inFlight: currentRun !== null,
        current: currentRun ? { runId: currentRun.runId, automationId: currentRun.demo.id, state: 'running' } : null,
      });
      return;
    case 'automation.cancel':
      reply(id, { cancelled: cancelRun() });
      return;
    case 'automation.promptResponse': {
      const answer = request.payload && typeof request.payload === 'object' ? request.payload : {};
      const waiting = openPrompts.get(answer.promptId);
      if (!waiting) {
        replyError(id, 'PROMPT_NOT_FOUND', `Bekleyen soru yok: ${String(answer.promptId)}`);
        return;
      }
      openPrompts.delete(answer.promptId);
      reply(id, { ok: true });
      waiting(answer.value === undefined ? null : answer.value);
      return;
    }
    case 'session.attach':
      attachSession(request);
      return;
    case 'session.authorize':
      authorizeSession(request);
      return;
    case 'session.attach.cancel':
      cancelAttach(request);
      return;
    case 'capture.start':
      startCapture(request);
      return;
    case 'capture.status':
      captureStatus(request);
      return;
    case 'capture.stop':
      stopCapture(request);
      return;
    case 'capture.read':
      readCapture(request);
      return;
    case 'capture.write':
      writeCapture(request);
      return;
    case 'capture.discard':
      keptCaptures.delete(String(payloadOf(request).captureId));
      reply(id, null);
      return;
    case 'session.close': {
      const accountId = accountOf(request);
      const closed = sessions.delete(accountId);
      if (closed) sessionStatus(accountId, 'disconnected');
      reply(id, { closed });
      return;
    }
    case 'session.check':
      reply(id, { alive: sessions.has(accountOf(request)) });
      return;
    case 'crypto.set_master_key':
      rememberMasterKey(request.payload);
      reply(id, { ok: true });
      return;
    case 'automation.packageChanged':
      reply(id, packageChanged(request.payload));
      return;
    case 'consultation.fetch':
      fetchConsultations(request);
      return;
    // Notices around an update's installation: nothing of the stand-in's needs to be set aside.
    case 'desktop.prepareUpdate':
    case 'desktop.updateAborted':
      reply(id, { ok: true });
      return;
    default:
      break;
  }
  replyError(id, 'UNSUPPORTED', `Desteklenmeyen istek türü: ${type}`);
}

// ---- the test's control connection

// One request of the test, answered through `answer`.
function testRequest(request, answer) {
  const { id, type } = request;
  const payload = request.payload && typeof request.payload === 'object' ? request.payload : {};
  const result = (value) => answer({ id, type: 'result', payload: value });
  switch (type) {
    case 'standin.configure':
      merge(request.payload);
      result({ ok: true });
      return;
    case 'standin.emit':
      runStep(Object.assign({}, payload), null, () => result({ ok: true }));
      return;
    case 'standin.requests':
      result(typeof payload.type === 'string' ? received.filter((r) => r.type === payload.type) : received.slice());
      return;
    case 'standin.info':
      result({ argv: process.argv.slice(1), env: process.env, cwd: process.cwd(), pid: process.pid });
      return;
    case 'standin.releasePrompts': {
      holdPrompts = false;
      const due = heldPrompts;
      heldPrompts = [];
      result({ released: due.length });
      for (const ask of due) ask();
      return;
    }
    case 'standin.dropSession':
      droppedSessions.add(accountOf(request));
      result({ ok: true });
      return;
    case 'standin.exit':
      process.exit(numberOr(payload.code, 0));
      return;
    default:
      answer({ id, type: 'error', payload: { code: 'UNSUPPORTED', message: `Desteklenmeyen test isteği: ${type}` } });
  }
}

// Connects to the test's socket, if one is named, then calls `then` (also when the connection fails: the stand-in
// runs on, taking no test requests).
function openControl(then) {
  if (!CONTROL) {
    then();
    return;
  }
  const socket = net.createConnection(CONTROL);
  let buffered = '';
  let started = false;
  const start = () => {
    if (!started) {
      started = true;
      then();
    }
  };
  socket.setEncoding('utf8');
  socket.on('connect', start);
  socket.on('error', (err) => {
    note(`test bağlantısı kurulamadı: ${err.message}`);
    start();
  });
  socket.on('data', (chunk) => {
    buffered += chunk;
    let newline;
    while ((newline = buffered.indexOf('\n')) >= 0) {
      const line = buffered.slice(0, newline);
      buffered = buffered.slice(newline + 1);
      let request;
      try {
        request = JSON.parse(line);
      } catch (err) {
        note(`okunamayan test isteği atlandı (${line.length} bayt)`);
        continue;
      }
      if (request && typeof request === 'object' && typeof request.type === 'string') {
        testRequest(request, (message) => socket.write(JSON.stringify(message) + '\n'));
      }
    }
  });
  // The test may end before the stand-in does; that is no reason to stop.
  socket.unref();
}

function handleLine(line) {
  if (line.trim() === '') return;
  let request;
  try {
    request = JSON.parse(line);
  } catch (err) {
    note(`okunamayan satır atlandı (${line.length} bayt)`);
    return;
  }
  if (!request || typeof request !== 'object' || typeof request.type !== 'string') {
    note('türü olmayan ileti atlandı');
    return;
  }
  if (typeof request.id !== 'string') {
    note(`kimliksiz istek atlandı: type=${request.type}`);
    return;
  }
  remember(request);
  const step = nextStep(request.type);
  if (step !== undefined && step !== null && typeof step === 'object') {
    runStep(step, request);
    return;
  }
  builtIn(request);
}

// ---- main

function main() {
  loadScenario();

  let buffered = '';
  process.stdin.setEncoding('utf8');
  process.stdin.on('data', (chunk) => {
    buffered += chunk;
    let newline;
    while ((newline = buffered.indexOf('\n')) >= 0) {
      let line = buffered.slice(0, newline);
      buffered = buffered.slice(newline + 1);
      if (line.endsWith('\r')) line = line.slice(0, -1);
      handleLine(line);
    }
  });
  process.stdin.on('end', () => {
    if (buffered !== '') handleLine(buffered);
    buffered = '';
    if (config.ignoreStdinClose) {
      note('standart girdi kapandı; senaryo gereği çalışmaya devam');
      setInterval(() => {}, 1 << 30);
      return;
    }
    process.exit(0);
  });
  process.stdin.on('error', () => process.exit(0));
  // A host that went away closes our output too; there is nobody left to answer.
  process.stdout.on('error', () => process.exit(0));

  const announce = () => {
    if (config.ready) emit('engine.ready', { version: 'standin', pid: process.pid });
    for (const step of config.startup || []) runStep(step, null);
  };
  openControl(() => {
    const delay = numberOr(config.readyDelayMs, 0);
    if (delay > 0) setTimeout(announce, delay);
    else announce();
  });
}

main();
