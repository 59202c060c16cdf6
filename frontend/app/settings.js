// Addresses of the maker that the window shows or opens. They are settings, kept in one place.
export const SUPPORT_EMAIL = 'support@zorevo.ri';
export const SITE_URL = 'https://zorevo.ri';
export const SITE_NAME = 'zorevo.ri';
export const LICENSE_URL = 'https://zorevo.ri/license';
export const PRIVACY_URL = 'https://zorevo.ri/privacy';
