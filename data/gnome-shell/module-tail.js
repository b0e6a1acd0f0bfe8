
export default class MacrovaneExtension extends Extension {
    enable() {
        this._service = new MacrovaneService();
        this._service.enable();
    }

    disable() {
        this._service.disable();
        this._service = null;
    }
}
