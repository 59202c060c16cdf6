// Desktop notifications: shown when allowed, asked for once, never asked again once denied.
export async function onNotify(msg) {
  try {
    const show = () => new Notification(String(msg.title ?? ''), { body: String(msg.body ?? ''), silent: false });
    if (Notification.permission === 'granted') show();
    else if (Notification.permission === 'default' && (await Notification.requestPermission()) === 'granted') show();
  } catch {
    // no notification facility: nothing to show
  }
}
