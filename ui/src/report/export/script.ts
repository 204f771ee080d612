// The exported page's one script, as plain text: it goes into the file as it stands, and the page's build hashes
// this same text for the page's policy (vite.config.ts), so this module may hold nothing that the build cannot
// evaluate (no style sheet, no browser object). It finds what it drives by the marks the report body writes.

import { MARKS } from '../exportMarks';

// Sections a phone starts closed: long lists that would push the next patient far away.
export const NARROW_COLLAPSED_SECTIONS = [
  'Kültür Sonuçları',
  'Görüntüleme',
  'Order / Tedavi',
  'Klinik İzlem',
  'Tarama',
  'Konsültasyonlar',
  'Ceiba YB Verileri',
];

// Everything the script needs from the report is in the page already, so it reads no address and loads nothing.
// Its text is allowed by its hash alone (EXPORT_POLICY): no handler or script that a value in the report might
// smuggle in can run.
const m = (name: keyof typeof MARKS) => JSON.stringify(`[${MARKS[name]}]`);
export const EXPORT_SCRIPT = `(function () {
  var doc = document.documentElement;
  doc.classList.add('js');
  function each(list, f) { Array.prototype.forEach.call(list, f); }
  function all(selector, root) { return (root || document).querySelectorAll(selector); }
  var wide = window.matchMedia('(min-width: 901px)');
  var patients = Array.prototype.slice.call(all('section.patient'));
  var links = all('a.pl-link');
  var collapsed = ${JSON.stringify(NARROW_COLLAPSED_SECTIONS)};
  function byId(id) { for (var i = 0; i < patients.length; i++) if (patients[i].id === id) return patients[i]; return null; }
  function mark(id) {
    each(links, function (a) { a.classList.toggle('active', a.getAttribute('href') === '#' + id); });
  }
  function show(id) {
    if (!byId(id)) return;
    patients.forEach(function (p) { p.classList.toggle('off', p.id !== id); });
    mark(id);
  }
  function go(id, e) {
    if (!byId(id)) return;
    if (wide.matches) {
      if (e) e.preventDefault();
      show(id);
      history.replaceState(null, '', '#' + id);
      window.scrollTo(0, 0);
    } else {
      mark(id);
    }
  }
  each(all('a.pl-link, .patient-strip a[href]'), function (a) {
    a.addEventListener('click', function (e) { go(a.getAttribute('href').slice(1), e); });
  });
  var first = patients[0] ? patients[0].id : null;
  var wanted = location.hash && byId(location.hash.slice(1)) ? location.hash.slice(1) : first;
  if (wanted) {
    if (wide.matches) show(wanted);
    else mark(wanted);
  }

  each(all(${m('trendPanel')}), function (panel) {
    var select = panel.querySelector(${m('trendSelect')});
    if (!select) return;
    var charts = all(${m('trendChart')}, panel);
    function pick() {
      each(charts, function (c) { c.hidden = c.getAttribute(${JSON.stringify(MARKS.trendChart)}) !== select.value; });
    }
    select.addEventListener('change', pick);
    pick();
  });

  each(all(${m('timeline')}), function (tl) {
    var info = tl.querySelector(${m('timelineInfo')});
    var labels = all(${m('timelineLabel')}, tl);
    if (!info) return;
    function details(text) {
      info.textContent = text || '';
      info.hidden = !text;
      each(labels, function (l) { l.style.visibility = text ? 'hidden' : ''; });
    }
    each(all(${m('timelineBar')}, tl), function (bar) {
      bar.addEventListener('mouseenter', function () { details(bar.getAttribute(${JSON.stringify(MARKS.timelineBar)})); });
      bar.addEventListener('mouseleave', function () { details(''); });
    });
  });

  var frames = all(${m('frame')});
  function partsOf(frame) {
    var toggle = frame.querySelector(${m('frameToggle')});
    if (toggle && toggle.closest(${m('frame')}) !== frame) toggle = null;
    var body = null;
    each(frame.children, function (c) { if (c.hasAttribute(${JSON.stringify(MARKS.frameBody)})) body = c; });
    return toggle && body ? { toggle: toggle, body: body, caret: toggle.querySelector(${m('frameCaret')}) } : null;
  }
  function setOpen(parts, open) {
    parts.body.hidden = !open;
    parts.toggle.setAttribute('aria-expanded', open ? 'true' : 'false');
    if (parts.caret) parts.caret.textContent = open ? '\u25be' : '\u25b8';
  }
  each(frames, function (frame) {
    var parts = partsOf(frame);
    if (!parts) return;
    parts.toggle.addEventListener('click', function () { setOpen(parts, parts.body.hidden); });
    if (!wide.matches && collapsed.indexOf(frame.getAttribute(${JSON.stringify(MARKS.frame)})) >= 0) setOpen(parts, false);
  });

  each(all(${m('copy')}), function (button) {
    var label = button.textContent;
    var timer = null;
    function copied() {
      button.textContent = '\u2713 Kopyalandı';
      clearTimeout(timer);
      timer = setTimeout(function () { button.textContent = label; }, 1500);
    }
    function bySelection(text) {
      var area = document.createElement('textarea');
      area.value = text;
      area.setAttribute('readonly', '');
      area.style.position = 'fixed';
      area.style.opacity = '0';
      document.body.appendChild(area);
      area.select();
      var done = false;
      try { done = document.execCommand('copy'); } catch (err) { done = false; }
      document.body.removeChild(area);
      if (done) copied();
    }
    button.addEventListener('click', function () {
      var text = button.getAttribute(${JSON.stringify(MARKS.copy)}) || '';
      if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(text).then(copied, function () { bySelection(text); });
      } else {
        bySelection(text);
      }
    });
  });

  window.addEventListener('beforeprint', function () {
    each(all('details'), function (d) { d.open = true; });
  });
})();`;

// The script as it stands in the file: it can never end its element early.
export const EXPORT_SCRIPT_TEXT = EXPORT_SCRIPT.replace(/<\/script/gi, '<\\/script');
