
function init() {
    return new MacrovaneService();
}
