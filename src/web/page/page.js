'use strict';

// The student's side of a test served by the teacher's computer. The page keeps its session (token,
// answers, the answers not yet acknowledged) in the browser's storage, so a reload, a lost network
// or a closed tab goes on where the student was.
(function () {
  const storageKey = 'ozmel.session';
  const $ = (id) => document.getElementById(id);

  let kept = load();
  let socket = null;
  let retryDelay = 500;
  let test = null;
  let phase = null;
  let result = 'pending';
  let ending = '';
  let deadline = null; // performance.now() at which the time is up; null without a limit
  let current = 0;
  let clockTimer = null;
  let waitingJoin = null; // typed before the connection was open
  let offeredName = null; // a test begun under this name waits to be continued

  function load() {
    try {
      const value = JSON.parse(localStorage.getItem(storageKey));
      if (value && typeof value.token === 'string') return value;
    } catch (e) { /* nothing kept, or not readable: start afresh */ }
    return null;
  }

  function save() {
    try {
      if (kept) localStorage.setItem(storageKey, JSON.stringify(kept));
      else localStorage.removeItem(storageKey);
    } catch (e) { /* storage full or forbidden: the teacher's computer still has every acknowledged answer */ }
  }

  function show(id) {
    for (const section of ['join', 'wait', 'test', 'ended']) $(section).hidden = section !== id;
  }

  function send(message) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(message));
  }

  function connect() {
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    socket = new WebSocket(scheme + location.host + '/ws');
    socket.onopen = () => {
      retryDelay = 500;
      if (kept) send({ t: 'resume', token: kept.token });
      else if (waitingJoin) send(waitingJoin);
      waitingJoin = null;
      showDelivery();
    };
    socket.onmessage = (event) => {
      let message;
      try { message = JSON.parse(event.data); } catch (e) { return; }
      const handler = handlers[message.t];
      if (handler) handler(message);
    };
    socket.onclose = () => {
      socket = null;
      showDelivery();
      setTimeout(connect, retryDelay);
      retryDelay = Math.min(retryDelay * 2, 8000);
    };
  }

  function showJoin(text) {
    show('join');
    $('joinMessage').textContent = text;
    $('joinButton').disabled = false;
  }

  const handlers = {
    refused(message) {
      showJoin(message.why);
      $(message.why.indexOf('код') >= 0 ? 'code' : 'name').focus();
    },
    continue(message) {
      offeredName = message.name;
      showJoin('Тест под именем «' + message.name + '» уже начат на компьютере преподавателя. '
        + 'Нажмите «Начать» ещё раз, чтобы продолжить его.');
      $('joinButton').focus();
    },
    unknown() {
      kept = null;
      save();
      showJoin('Этот тест уже закончен на компьютере преподавателя. Войдите заново.');
    },
    session(message) {
      if (!kept || kept.token !== message.token)
        kept = { token: message.token, answers: {}, pending: {}, sequence: 0, finishing: false };
      kept.name = message.name;
      save();
    },
    test(message) {
      test = message;
    },
    state(message) {
      phase = message.phase;
      result = message.result;
      ending = message.ending;
      // The teacher's computer has answers numbered up to this one: what this page still has to
      // send goes on above it, whatever the browser's storage kept of its own count.
      if (typeof message.sequence === 'number') {
        kept.sequence = Math.max(kept.sequence, message.sequence);
        for (const position of Object.keys(kept.pending)) {
          if (kept.pending[position].n <= message.sequence) {
            kept.sequence += 1;
            kept.pending[position].n = kept.sequence;
          }
        }
      }
      deadline = message.left === null ? null : performance.now() + message.left;
      if (phase === 'ended') {
        // What was never acknowledged is not in the result.
        kept.refused = (kept.refused || 0) + Object.keys(kept.pending).length;
        kept.pending = {};
      }
      message.answers.forEach((variant, position) => {
        if (!(position in kept.pending)) {
          if (variant >= 0) kept.answers[position] = variant;
          else delete kept.answers[position];
        }
      });
      save();
      if (phase === 'testing') {
        for (const position of Object.keys(kept.pending)) sendAnswer(Number(position));
        if (kept.finishing) send({ t: 'finish' });
      }
      render();
    },
    ack(message) {
      const pending = kept.pending[message.q];
      if (pending && pending.n <= message.n) delete kept.pending[message.q];
      save();
      showDelivery();
    },
    late(message) {
      if (message.q in kept.pending) kept.refused = (kept.refused || 0) + 1;
      delete kept.pending[message.q];
      save();
      if (phase === 'ended') render();
      else showDelivery();
    },
  };

  function sendAnswer(position) {
    const pending = kept.pending[position];
    // The time left when the answer was given: an answer given in time that the network holds
    // back is still taken, within the teacher's grace.
    const message = { t: 'answer', q: position, a: pending.a, n: pending.n };
    if (pending.left !== null) message.left = pending.left;
    send(message);
  }

  function choose(position, variant) {
    if (phase !== 'testing' || timeIsUp()) return;
    kept.sequence += 1;
    kept.answers[position] = variant;
    const left = deadline === null ? null : Math.max(0, Math.round(deadline - performance.now()));
    kept.pending[position] = { a: variant, n: kept.sequence, left: left };
    save();
    sendAnswer(position);
    renderNumbers();
    showDelivery();
  }

  function timeIsUp() {
    return deadline !== null && performance.now() >= deadline;
  }

  function render() {
    clearInterval(clockTimer);
    clockTimer = null;
    if (phase === 'ready') {
      show('wait');
      $('waitName').textContent = 'Здравствуйте, ' + kept.name + '!';
    } else if (phase === 'testing' && test) {
      show('test');
      $('testName').textContent = test.name;
      current = Math.min(current, test.questions.length - 1);
      renderQuestion();
      tickClock();
      if (deadline !== null) clockTimer = setInterval(tickClock, 250);
    } else if (phase === 'ended') {
      show('ended');
      $('answers').disabled = true;
      kept.finishing = false;
      save();
      $('endReason').textContent = ({
        time: 'Время вышло.',
        stopped: 'Преподаватель остановил тестирование.',
      }[ending] || '') + (kept.refused ? ' Не приняты ответы: ' + kept.refused + ', время вышло.' : '');
      $('resultState').textContent = {
        pending: 'Ответы переданы, компьютер преподавателя сохраняет результат…',
        stored: 'Результаты получены компьютером преподавателя.',
        lost: 'Результат не удалось сохранить. Сообщите преподавателю.',
      }[result];
    }
    showDelivery();
  }

  function renderQuestion() {
    const question = test.questions[current];
    $('position').textContent = 'Вопрос ' + (current + 1) + ' из ' + test.questions.length;
    $('question').textContent = question.text;
    const picture = $('picture');
    picture.hidden = !question.picture;
    if (question.picture) picture.src = question.picture;
    else picture.removeAttribute('src');
    const answers = $('answers');
    while (answers.children.length > 1) answers.removeChild(answers.lastChild);
    question.answers.forEach((text, variant) => {
      const label = document.createElement('label');
      label.className = 'answer';
      const input = document.createElement('input');
      input.type = 'radio';
      input.name = 'answer';
      input.checked = kept.answers[current] === variant;
      input.addEventListener('change', () => { choose(current, variant); renderQuestion(); });
      const span = document.createElement('span');
      span.textContent = text;
      label.append(input, span);
      if (input.checked) label.classList.add('chosen');
      answers.appendChild(label);
    });
    answers.disabled = timeIsUp();
    $('previous').disabled = current === 0;
    $('next').disabled = current === test.questions.length - 1;
    renderNumbers();
  }

  function renderNumbers() {
    const numbers = $('numbers');
    numbers.textContent = '';
    test.questions.forEach((question, position) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = String(position + 1);
      if (position in kept.answers) button.classList.add('answered');
      if (position === current) {
        button.classList.add('current');
        button.setAttribute('aria-current', 'true');
      }
      button.setAttribute('aria-label', 'Вопрос ' + (position + 1) + (position in kept.answers ? ', есть ответ' : ''));
      button.addEventListener('click', () => { current = position; renderQuestion(); });
      numbers.appendChild(button);
    });
  }

  function tickClock() {
    const clock = $('clock');
    clock.hidden = deadline === null;
    if (deadline === null) return;
    const left = Math.max(0, Math.ceil((deadline - performance.now()) / 1000));
    const hours = Math.floor(left / 3600);
    const minutes = Math.floor(left / 60) % 60;
    const seconds = left % 60;
    const two = (value) => String(value).padStart(2, '0');
    clock.textContent = 'Осталось ' + (hours ? hours + ':' : '') + two(minutes) + ':' + two(seconds);
    clock.classList.toggle('low', left <= 60);
    if (left === 0) {
      clearInterval(clockTimer);
      clockTimer = null;
      clock.textContent = 'Время вышло';
      $('answers').disabled = true;
      $('finish').disabled = true;
      // The test ends here, after the answers already sent; when the connection is down, once it
      // is back and they have been sent again.
      kept.finishing = true;
      save();
      send({ t: 'finish' });
    }
  }

  function showDelivery() {
    const delivery = $('delivery');
    const missing = kept ? Object.keys(kept.pending).length : 0;
    let text = '';
    if (!socket || socket.readyState !== WebSocket.OPEN)
      text = 'Нет связи с компьютером преподавателя, соединяемся снова…' + (missing ? ' Не передано ответов: ' + missing + '.' : '');
    else if (kept && phase === 'testing')
      text = missing ? 'Передаются ответы: ' + missing + '.' : 'Все ответы получены компьютером преподавателя.';
    delivery.textContent = text;
    delivery.classList.toggle('missing', missing > 0 || !socket);
  }

  $('joinForm').addEventListener('submit', (event) => {
    event.preventDefault();
    $('joinButton').disabled = true;
    $('joinMessage').textContent = '';
    const join = { t: 'join', name: $('name').value.trim(), code: $('code').value.trim() };
    if (join.name === offeredName) join.continue = true;
    if (socket && socket.readyState === WebSocket.OPEN) send(join);
    else waitingJoin = join;
    setTimeout(() => { $('joinButton').disabled = false; }, 1000);
  });
  // On a phone the buttons are below the question: the next one is shown from its top, and a
  // screen reader goes on with its text.
  function showQuestionFromTop() {
    renderQuestion();
    $('position').scrollIntoView({ block: 'start' });
    $('question').focus({ preventScroll: true });
  }

  $('previous').addEventListener('click', () => { current -= 1; showQuestionFromTop(); });
  $('next').addEventListener('click', () => { current += 1; showQuestionFromTop(); });
  $('finish').addEventListener('click', () => {
    const total = test.questions.length;
    const unanswered = total - test.questions.filter((question, position) => position in kept.answers).length;
    $('unanswered').textContent = unanswered
      ? 'Вопросов без ответа: ' + unanswered + ' из ' + total + '.'
      : 'Ответы даны на все вопросы.';
    $('confirmBox').hidden = false;
    $('confirmFinish').focus();
  });
  $('cancelFinish').addEventListener('click', () => { $('confirmBox').hidden = true; $('finish').focus(); });
  $('confirmFinish').addEventListener('click', () => {
    $('confirmBox').hidden = true;
    kept.finishing = true;
    save();
    send({ t: 'finish' });
  });

  if (!kept) showJoin('');
  connect();
})();
