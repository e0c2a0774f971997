// A stand-in for the bot-check vendor's explicit-render script, with the same API (render with
// callbacks, reset, remove). Tests steer it through window.__fakeTurnstile: what a render or reset
// does ("verify", "interactive", "fail" or "wait"), and verify, fail, expire, time out or ask for
// interaction on demand. Set window.__fakeTurnstileMode before it loads to start in another mode.
(function () {
  var widgets = new Map();
  var nextId = 0;
  var issued = 0;
  // Tokens are unique across page loads: the fake service takes each one once.
  var run = Math.random().toString(36).slice(2, 10);

  function widgetOf(id) {
    if (id !== undefined) return widgets.get(String(id));
    var last;
    widgets.forEach(function (widget) {
      last = widget;
    });
    return last;
  }

  function call(widget, name) {
    var callback = widget && widget.options[name];
    return typeof callback === "function" ? callback.apply(null, Array.prototype.slice.call(arguments, 2)) : undefined;
  }

  function drawBox(widget) {
    var box = document.createElement("label");
    box.className = "fake-turnstile__box";
    box.style.cssText =
      "display:flex;align-items:center;gap:10px;padding:10px 14px;border:1px solid #8a94a6;border-radius:6px;font:14px sans-serif;cursor:pointer;max-width:300px;background:" +
      (widget.options.theme === "light" ? "#fafafa;color:#222" : "#232a35;color:#eee");
    var tick = document.createElement("input");
    tick.type = "checkbox";
    tick.setAttribute("aria-label", "Verify you are human");
    tick.addEventListener("change", function () {
      box.remove();
      call(widget, "after-interactive-callback");
      control.verify(widget.id);
    });
    box.appendChild(tick);
    box.appendChild(document.createTextNode("Verify you are human"));
    widget.container.appendChild(box);
  }

  function start(widget) {
    widget.container.textContent = "";
    var mode = control.mode;
    if (mode === "verify") setTimeout(function () { if (widgets.has(widget.id)) control.verify(widget.id); }, control.delayMs);
    else if (mode === "fail") setTimeout(function () { if (widgets.has(widget.id)) control.fail(widget.id); }, control.delayMs);
    else if (mode === "interactive") control.interact(widget.id);
  }

  var control = {
    mode: window.__fakeTurnstileMode || "verify",
    delayMs: 40,
    /** Every render's options, for tests to read. */
    renders: [],
    resets: 0,
    removed: 0,
    get count() {
      return widgets.size;
    },
    verify: function (id) {
      var widget = widgetOf(id);
      if (!widget) return undefined;
      var token = "fake-turnstile-" + run + "-" + ++issued;
      call(widget, "callback", token);
      return token;
    },
    fail: function (id) {
      return call(widgetOf(id), "error-callback", "600010");
    },
    expire: function (id) {
      call(widgetOf(id), "expired-callback");
    },
    timeout: function (id) {
      call(widgetOf(id), "timeout-callback");
    },
    interact: function (id) {
      var widget = widgetOf(id);
      if (!widget) return;
      call(widget, "before-interactive-callback");
      drawBox(widget);
    },
  };

  window.turnstile = {
    render: function (container, options) {
      var element = typeof container === "string" ? document.querySelector(container) : container;
      var id = String(++nextId);
      var widget = { id: id, container: element, options: options };
      widgets.set(id, widget);
      control.renders.push({
        sitekey: options.sitekey,
        action: options.action,
        theme: options.theme,
        size: options.size,
        appearance: options.appearance,
      });
      start(widget);
      return id;
    },
    reset: function (id) {
      var widget = widgetOf(id);
      control.resets++;
      if (widget) start(widget);
    },
    remove: function (id) {
      var widget = widgetOf(id);
      if (!widget) return;
      widget.container.textContent = "";
      widgets.delete(widget.id);
      control.removed++;
    },
  };
  window.__fakeTurnstile = control;
})();
