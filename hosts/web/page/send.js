// Sends the application to the group, where the page is hosted with the group's receiver
// (veqapp-receive, named by <meta name="veqapp-receiver" content="ADDRESS"> in the page): once
// the program has written VEQ.APP, the bar below the screen shows what will be sent, takes
// copies of the applicant's works (a file picker, which on a phone offers its photos and files
// too, or files dropped on the page), and on the applicant's word sends one zip, VEQ.APP at its
// root and each work under its own name, made here with fflate. A progress bar while it goes,
// then the name the receiver gave it, or a one-line reason with a retry; the download stays.
// Nothing is sent before the applicant says so. Without the setting, or where fflate is not
// beside the page (the page as one file), the page only downloads the report.
'use strict';

(function () {
  const setting = document.querySelector('meta[name="veqapp-receiver"]');
  const bar = document.getElementById('send');
  const veqapp = window.veqapp;
  if (!setting || !setting.content || !bar || !window.fflate || !veqapp) return;
  const receiver = new URL(setting.content, document.baseURI).href;

  const kReportName = 'VEQ.APP';
  const kMaxWorks = 63;  // the receiver takes 64 files, VEQ.APP among them
  // Works that are compressed already are stored as they are.
  const kCompressed = /\.(zip|gz|bz2|xz|7z|rar|png|jpe?g|gif|webp|heic|mp3|ogg|opus|m4a|mp4|mov|webm)$/i;

  const list = document.getElementById('send-files');
  const picker = document.getElementById('send-pick');
  const sendButton = document.getElementById('send-go');
  const retry = document.getElementById('send-retry');
  const progress = document.getElementById('send-progress');
  const status = document.getElementById('send-status');
  const failure = document.getElementById('send-failure');

  let report = null;
  let works = [];  // File objects, each under its own name
  let state = 'idle';  // 'offered', 'sending', 'sent'

  function sameName(a, b) {
    return a.toLowerCase() === b.toLowerCase();
  }

  function say(text) {
    failure.textContent = '';
    status.textContent = text;
  }

  function fail(reason) {
    status.textContent = '';
    failure.textContent = 'Not sent: ' + reason + '.';
  }

  // The keyboard stays with the program while it runs, unless it is in the bar already.
  function focus(element) {
    if (veqapp.state !== 'running' || bar.contains(document.activeElement)) element.focus();
  }

  function size(bytes) {
    if (bytes < 1024) return bytes + ' bytes';
    if (bytes < 1024 * 1024) return Math.round(bytes / 1024) + ' KB';
    return (bytes / (1024 * 1024)).toFixed(1) + ' MB';
  }

  function item(name, note, onRemove) {
    const li = document.createElement('li');
    const label = document.createElement('span');
    label.textContent = name;
    const detail = document.createElement('span');
    detail.className = 'send-note';
    detail.textContent = ' (' + note + ')';
    li.append(label, detail);
    if (onRemove) {
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = '\u00d7';
      remove.setAttribute('aria-label', 'Remove ' + name);
      remove.disabled = state !== 'offered';
      remove.addEventListener('click', onRemove);
      li.append(remove);
    }
    return li;
  }

  function showList() {
    list.replaceChildren(item(kReportName, 'your application'));
    works.forEach((file, i) => {
      list.append(item(file.name, size(file.size), () => {
        works.splice(i, 1);
        showList();
        say(file.name + ' will not be sent.');
        focus(sendButton);
      }));
    });
    const open = state === 'offered';
    picker.disabled = !open;
    sendButton.hidden = state === 'sent';
    sendButton.disabled = !open;
    retry.hidden = true;
  }

  function addWorks(files) {
    if (state !== 'offered') return;
    const said = [];
    for (const file of files) {
      if (sameName(file.name, kReportName)) {
        said.push(file.name + ' is left out: the application itself is ' + kReportName);
        continue;
      }
      const twin = works.findIndex((w) => sameName(w.name, file.name));
      if (twin >= 0) {
        works[twin] = file;
        said.push(file.name + ' replaces the file of that name');
      } else if (works.length >= kMaxWorks) {
        said.push(file.name + ' is left out: ' + kMaxWorks + ' works at most');
      } else {
        works.push(file);
        said.push(file.name + ' added');
      }
    }
    showList();
    if (said.length) say(said.join('; ') + '.');
  }

  async function zipped() {
    const entries = { [kReportName]: [report, { level: 6 }] };
    for (const file of works) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      entries[file.name] = [bytes, { level: kCompressed.test(file.name) ? 0 : 6 }];
    }
    return new Promise((resolve, reject) =>
      window.fflate.zip(entries, (error, data) => (error ? reject(error) : resolve(data))));
  }

  // The reason a refusal gives: the receiver's own line, else what the status means.
  function reasonOf(xhr) {
    const type = xhr.getResponseHeader('Content-Type') || '';
    const text = (xhr.responseText || '').trim();
    if (type.startsWith('text/plain') && text && !text.includes('\n')) return text;
    if (xhr.status === 413) return 'the application is larger than the group takes';
    if (xhr.status === 429) return 'too many sendings from here just now; try again in a minute';
    if (xhr.status >= 500) return 'the group\'s receiver is not working (' + xhr.status + ')';
    return 'the group\'s receiver answered ' + xhr.status;
  }

  function upload(body) {
    return new Promise((resolve) => {
      const xhr = new XMLHttpRequest();
      xhr.open('POST', receiver);
      xhr.setRequestHeader('Content-Type', 'application/zip');
      xhr.upload.addEventListener('progress', (e) => {
        if (e.lengthComputable) progress.value = e.loaded / e.total;
      });
      xhr.addEventListener('load', () => {
        if (xhr.status === 201) {
          try {
            const name = JSON.parse(xhr.responseText).name;
            if (typeof name === 'string' && name) return resolve({ name: name });
          } catch (e) {
            // an answer that is not the receiver's
          }
          return resolve({ reason: 'the group\'s receiver gave no name' });
        }
        resolve({ reason: reasonOf(xhr) });
      });
      xhr.addEventListener('error', () => resolve({
        reason: navigator.onLine === false ? 'this device is offline'
          : 'the group\'s receiver cannot be reached',
      }));
      xhr.addEventListener('timeout', () => resolve({ reason: 'the group\'s receiver took too long' }));
      xhr.send(new Blob([body], { type: 'application/zip' }));
    });
  }

  async function send() {
    if (state !== 'offered') return;
    state = 'sending';
    showList();
    progress.value = 0;
    progress.hidden = false;
    say('Sending your application\u2026');
    let answer;
    try {
      answer = await upload(await zipped());
    } catch (e) {
      answer = { reason: 'a work could not be read (' + e + ')' };
    }
    progress.hidden = true;
    if (answer.name) {
      state = 'sent';
      showList();
      say('Sent as ' + answer.name);
      veqapp.dispatchEvent(new CustomEvent('sent', { detail: answer.name }));
    } else {
      state = 'offered';
      showList();
      fail(answer.reason);
      retry.hidden = false;
      sendButton.hidden = true;
      focus(retry);
      veqapp.dispatchEvent(new CustomEvent('sendfailed', { detail: answer.reason }));
    }
  }

  veqapp.addEventListener('report', (e) => {
    report = new Uint8Array(e.detail);
    works = [];
    state = 'offered';
    bar.hidden = false;
    showList();
    say('Your application can be sent to the group, with copies of your works.');
  });
  // The program no longer needs the keyboard: it goes to the bar.
  veqapp.addEventListener('end', () => {
    if (state === 'offered') (retry.hidden ? sendButton : retry).focus();
  });

  picker.addEventListener('change', () => {
    addWorks(picker.files);
    picker.value = '';
  });
  sendButton.addEventListener('click', send);
  retry.addEventListener('click', send);

  // Files dropped anywhere on the page, while there is an application to send.
  document.addEventListener('dragover', (e) => {
    if (state !== 'offered' || !e.dataTransfer.types.includes('Files')) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
    bar.classList.add('dropping');
  });
  document.addEventListener('dragleave', (e) => {
    if (!e.relatedTarget) bar.classList.remove('dropping');
  });
  document.addEventListener('drop', (e) => {
    bar.classList.remove('dropping');
    if (state !== 'offered' || !e.dataTransfer.files.length) return;
    e.preventDefault();
    addWorks(e.dataTransfer.files);
  });
})();
